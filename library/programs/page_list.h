// SPDX-License-Identifier: Apache-2.0
// The display program under construction: pages, their areas, the areas' templates.
// One process-wide tree, filled by the building exports and sent as a whole.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/command_catalogue.h"

namespace tavex {

// One character per kind of template; it is also the kind written into the program index.
using TemplateKind = char;
inline constexpr TemplateKind kTemplateDateTime = kKindDateTime;
inline constexpr TemplateKind kTemplateLineUp = kKindLineUp;
inline constexpr TemplateKind kTemplateCollectData = kKindCollectData;
inline constexpr TemplateKind kTemplateInternalText = kKindInternalText;
// Image groups: single, double and full colour.
inline constexpr TemplateKind kTemplateImageGroup = kKindImageGroup;
inline constexpr TemplateKind kTemplateImageGroupDouble = kKindImageGroupDouble;
inline constexpr TemplateKind kTemplateImageGroupFull = kKindImageGroupFull;

bool IsImageGroupKind(TemplateKind kind);
TemplateKind ImageGroupKindFor(int colourMode);

struct ImageEntry {
    int Position = 0;  // 1-based, in list order
    std::string Path;
};

// Fields a kind's building export does not set stay 0 or empty.
struct TemplateItem {
    TemplateKind Kind = 0;
    std::string Text;
    int Uid = 0;
    int ColourMode = 0;
    int TypeNo = 0;
    std::array<int, 3> HeadBytes{};
    std::array<int, 3> Extra{};
    std::array<int, 11> DateTimeValues{};  // ten layout values, then the value for byte 12
    int LineUpFirst = 0;
    int LineUpLast = 0;  // stored, never sent
    std::vector<ImageEntry> ImageList;
    int AreaPosition = 0;  // 1-based place in its area when added; stored only
};

struct ShowArea {
    int PageNo = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    std::vector<TemplateItem> Templates;
};

struct ShowPage {
    int PageNo = 0;
    std::string StartTime;  // e.g. "00:00", copied verbatim into the index
    std::string EndTime;
    int PageParam = 0;  // stored only
    std::vector<ShowArea> Areas;
};

// Where each page number first occurs, so that building a program of many pages does not
// search the list on every call. FindPage brings it up to date: pages appended since are
// added, and a list that shrank or an entry that no longer matches is indexed afresh.
// Page numbers are never changed in place, and pages leave the list only all at once.
struct PageNumberIndex {
    std::unordered_map<int, std::size_t> first;
    std::size_t counted = 0;  // the pages at the front of the list that are indexed
};

// The pages in sending order; a vector with its number index alongside.
struct PageList : std::vector<ShowPage> {
    using std::vector<ShowPage>::vector;
    void clear() {
        std::vector<ShowPage>::clear();
        numbers = {};
    }
    PageNumberIndex numbers;
};

// The one program of the process. Not locked: one thread builds and sends at a time.
PageList& ThePageList();

// The first page with that number, or null. Constant time on average.
ShowPage* FindPage(PageList& pages, int pageNo);

// The area new templates of that page go to: its last one; null when the page is
// missing or has no area.
ShowArea* TemplateTarget(PageList& pages, int pageNo);

// A random material number 1..999999 that no template of the program carries yet, so
// two materials never overwrite each other on the card.
int DrawMaterialUid(const PageList& pages);

// A random program number 1..99999999.
int DrawProgramNumber();

}  // namespace tavex
