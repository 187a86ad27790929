// SPDX-License-Identifier: Apache-2.0
// Encoding throughput of the two encoders every text send goes through: the content
// record (internal text, date-time, program items) and the bar-screen content frame.
#include <benchmark/benchmark.h>

#include <string>

#include "commands/bar_screen.h"
#include "commands/content_record.h"

namespace {

std::string GbkText(std::size_t length) {
    std::string text;
    while (text.size() < length) text += (text.size() % 5 == 0) ? std::string("A") : std::string("\xB2\xE2");
    text.resize(length);
    return text;
}

void ContentRecordEncoding(benchmark::State& state) {
    const std::string text = GbkText(static_cast<std::size_t>(state.range(0)));
    tavex::ContentRecord item{.data = tavex::BytesOf(text),
                              .kind = tavex::kKindInternalText,
                              .width = 192,
                              .height = 64,
                              .uid = 123456,
                              .head1 = 9,
                              .head2 = 1,
                              .head3 = 1,
                              .extra1 = 3,
                              .extra2 = 1,
                              .extra3 = 3,
                              .lastFlag = true};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto record = tavex::EncodeContentRecord(item);
        benchmark::DoNotOptimize(record);
        bytes += record->length;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(ContentRecordEncoding)->Arg(16)->Arg(256)->Arg(2900);

void BarScreenEncoding(benchmark::State& state) {
    const std::string text = GbkText(static_cast<std::size_t>(state.range(0)));
    const tavex::BarScreenContent content{
        .text = text, .address = 3, .colour = 1, .charsPerScreen = 8, .prefixLength = 2};
    std::int64_t bytes = 0;
    for (auto _ : state) {
        auto frame = tavex::EncodeBarScreenContent(content);
        benchmark::DoNotOptimize(frame);
        bytes += frame->length;
    }
    state.SetBytesProcessed(bytes);
}
// 600 text bytes make a frame of about 2900 bytes, near the record's capacity.
BENCHMARK(BarScreenEncoding)->Arg(8)->Arg(100)->Arg(600);

}  // namespace
