// SPDX-License-Identifier: Apache-2.0
#include "programs/page_list.h"

#include <chrono>
#include <mutex>
#include <random>
#include <unordered_set>

namespace tavex {
namespace {

// A generator of our own: reseeding the C library's would change the host's own
// random sequence.
class ProgramRandom {
public:
    int Draw(int low, int high) {
        std::lock_guard<std::mutex> hold(lock_);
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }

private:
    static std::mt19937 Seeded() {
        std::seed_seq seed{TrueRandom(), TrueRandom(),
                           static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                           static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count())};
        return std::mt19937(seed);
    }
    static unsigned TrueRandom() {
        try {
            return std::random_device{}();
        } catch (...) {
            return 0;  // the clocks above still vary the seed
        }
    }

    std::mutex lock_;
    std::mt19937 engine_ = Seeded();
};

ProgramRandom& Random() {
    static ProgramRandom random;
    return random;
}

constexpr int kMaxMaterialUid = 999999;
constexpr int kMaxProgramNumber = 99999999;

}  // namespace

bool IsImageGroupKind(TemplateKind kind) {
    return kind == kTemplateImageGroup || kind == kTemplateImageGroupDouble || kind == kTemplateImageGroupFull;
}

TemplateKind ImageGroupKindFor(int colourMode) {
    return colourMode == 1   ? kTemplateImageGroupDouble
           : colourMode == 2 ? kTemplateImageGroupFull
                             : kTemplateImageGroup;
}

PageList& ThePageList() {
    static PageList pages;
    return pages;
}

namespace {

void IndexNewPages(PageList& pages) {
    PageNumberIndex& index = pages.numbers;
    if (index.counted > pages.size()) {
        index.first.clear();
        index.counted = 0;
    }
    for (; index.counted < pages.size(); ++index.counted) {
        index.first.emplace(pages[index.counted].PageNo, index.counted);
    }
}

}  // namespace

ShowPage* FindPage(PageList& pages, int pageNo) {
    IndexNewPages(pages);
    auto found = pages.numbers.first.find(pageNo);
    if (found != pages.numbers.first.end() && pages[found->second].PageNo != pageNo) {
        // Pages were replaced behind the index's back.
        pages.numbers = {};
        IndexNewPages(pages);
        found = pages.numbers.first.find(pageNo);
    }
    return found == pages.numbers.first.end() ? nullptr : &pages[found->second];
}

ShowArea* TemplateTarget(PageList& pages, int pageNo) {
    ShowPage* page = FindPage(pages, pageNo);
    if (page == nullptr || page->Areas.empty()) return nullptr;
    return &page->Areas.back();
}

int DrawMaterialUid(const PageList& pages) {
    std::unordered_set<int> taken;
    for (const ShowPage& page : pages)
        for (const ShowArea& area : page.Areas)
            for (const TemplateItem& item : area.Templates) taken.insert(item.Uid);
    // On a clash take the next free number: a program holds far fewer templates than
    // there are numbers, so this ends after a step or two.
    int uid = Random().Draw(1, kMaxMaterialUid);
    for (int step = 0; taken.count(uid) != 0 && step < kMaxMaterialUid; ++step) uid = uid % kMaxMaterialUid + 1;
    return uid;
}

int DrawProgramNumber() { return Random().Draw(1, kMaxProgramNumber); }

}  // namespace tavex
