// SPDX-License-Identifier: Apache-2.0
// Building a display program page by page: the time per page must not grow with the
// number of pages already there (a program of 40,000 pages is built as fast per page as
// one of 5,000).
#include <benchmark/benchmark.h>

#include "programs/page_list.h"
#include "tavex.h"

namespace {

void AddPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    for (auto _ : state) {
        tavex::ThePageList().clear();
        for (int page = 1; page <= pages; ++page) {
            AddShowPage(page, "00:00", "24:00", 0);
            AddArea(page, 0, 0, 64, 32);
        }
        benchmark::DoNotOptimize(tavex::ThePageList().size());
    }
    tavex::ThePageList().clear();
    state.SetComplexityN(pages);
    state.SetItemsProcessed(state.iterations() * pages);
}
BENCHMARK(AddPages)->RangeMultiplier(2)->Range(5000, 40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
