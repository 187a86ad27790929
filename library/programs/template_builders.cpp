// SPDX-License-Identifier: Apache-2.0
// The seven exports that build the display program. Each either changes the tree as
// asked and returns 0, or returns 1 and leaves the tree exactly as it was.
#include <string>
#include <utility>

#include "core/export_guard.h"
#include "programs/page_list.h"
#include "protocol/split_text.h"
#include "tavex.h"

using namespace tavex;

namespace {

constexpr int kAdded = 0;
constexpr int kRefused = 1;

// Templates always go to the page's last area.
int AppendTemplate(int pageNo, TemplateItem item) {
    // Looked up here on each call rather than passed in, so a missing page or a page without areas
    // is refused before the tree changes.
    ShowArea* area = TemplateTarget(ThePageList(), pageNo);
    if (area == nullptr) return kRefused;
    area->Templates.push_back(std::move(item));
    return kAdded;
}

// Asked ahead of DrawMaterialUid, so that a call bound to be refused neither walks the whole tree
// nor uses up a random number.
bool HasTarget(int pageNo) { return TemplateTarget(ThePageList(), pageNo) != nullptr; }

}  // namespace

TAVEX_API int TAVEX_CALL AddShowPage(int pageNo, const char* startTime, const char* endTime, int pageParam) {
    return Guarded(kRefused, [&] {
        if (startTime == nullptr || endTime == nullptr) return kRefused;
        // Both copies are made before the tree is touched: they may throw for lack of memory,
        // while the swaps and the clear below cannot, so a page is never left half changed.
        std::string start(startTime);
        std::string end(endTime);
        PageList& pages = ThePageList();
        // A page number given again starts that page afresh, in its old place.
        if (ShowPage* page = FindPage(pages, pageNo)) {
            page->StartTime.swap(start);
            page->EndTime.swap(end);
            page->PageParam = pageParam;
            // The templates go with their areas, so the page takes none again until AddArea has
            // been called for it.
            page->Areas.clear();
            return kAdded;
        }
        ShowPage page;
        page.PageNo = pageNo;
        page.StartTime = std::move(start);
        page.EndTime = std::move(end);
        page.PageParam = pageParam;
        // The number index is not updated here; the next FindPage sees that the list has grown and
        // adds the page then.
        pages.push_back(std::move(page));
        return kAdded;
    });
}

TAVEX_API int TAVEX_CALL AddArea(int pageNo, int x, int y, int width, int height) {
    return Guarded(kRefused, [&] {
        // Points into the page vector, so it holds only until a page is added; do not keep it
        // beyond this call.
        ShowPage* page = FindPage(ThePageList(), pageNo);
        if (page == nullptr) return kRefused;
        // A new area only once the previous one holds a template.
        if (!page->Areas.empty() && page->Areas.back().Templates.empty()) return kRefused;
        // Geometry is stored as given, without a range check. The program index later divides X
        // and Width by 8, so x = 20 appears there as 002.
        ShowArea area;
        area.PageNo = pageNo;
        area.X = x;
        area.Y = y;
        area.Width = width;
        area.Height = height;
        page->Areas.push_back(std::move(area));
        return kAdded;
    });
}

TAVEX_API int TAVEX_CALL AddTemplate_InternalText(int pageNo, const char* text, int uid, int colourMode, int p1, int p2,
                                                  int p3, int p4, int p5, int p6, int /*spare*/) {
    return Guarded(kRefused, [&] {
        if (text == nullptr) return kRefused;
        TemplateItem item;
        item.Kind = kTemplateInternalText;
        item.Text = text;
        item.Uid = uid;
        item.ColourMode = colourMode;
        item.HeadBytes = {p1, p2, p3};
        item.Extra = {p4, p5, p6};
        return AppendTemplate(pageNo, std::move(item));
    });
}

TAVEX_API int TAVEX_CALL AddTemplate_CollectData(int pageNo, const char* text, int typeNo, int colourMode, int c1,
                                                 int c2, int c3) {
    return Guarded(kRefused, [&] {
        if (text == nullptr || !HasTarget(pageNo)) return kRefused;
        TemplateItem item;
        item.Kind = kTemplateCollectData;
        item.Text = text;
        // The draw sees only templates already in the tree, so this item must be appended before
        // another number is drawn, or both could get the same one.
        item.Uid = DrawMaterialUid(ThePageList());
        item.ColourMode = colourMode;
        item.TypeNo = typeNo;
        // c1 in both halves of one byte; unsigned, so large values wrap instead of overflowing.
        item.Extra = {static_cast<int>(static_cast<unsigned>(c1) * 17u), c2, c3};
        return AppendTemplate(pageNo, std::move(item));
    });
}

TAVEX_API int TAVEX_CALL AddTemplate_DateTime(int pageNo, int uid, int colourMode, int d1, int d2, int d3, int d4,
                                              int d5, int d6, int d7, int d8, int d9, int d10, int d11, int /*spare*/) {
    return Guarded(kRefused, [&] {
        TemplateItem item;
        item.Kind = kTemplateDateTime;
        item.Uid = uid;
        item.ColourMode = colourMode;
        item.DateTimeValues = {d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, d11};
        return AppendTemplate(pageNo, std::move(item));
    });
}

TAVEX_API int TAVEX_CALL AddTemplate_ImageGroup(int pageNo, const char* imagePaths, int uid, int colourMode, int p1,
                                                int p2, int p3) {
    return Guarded(kRefused, [&] {
        if (imagePaths == nullptr) return kRefused;
        ShowArea* area = TemplateTarget(ThePageList(), pageNo);
        if (area == nullptr) return kRefused;
        TemplateItem item;
        // Modes 1 and 2 select double and full colour and any other value the single kind, yet
        // ColourMode keeps the raw number: 7 is stored as 7 beside the single kind.
        item.Kind = ImageGroupKindFor(colourMode);
        item.Uid = uid;
        item.ColourMode = colourMode;
        item.HeadBytes = {p1, p2, p3};
        int position = 0;
        // Positions follow the order of the split, the first path getting 1.
        for (std::string& path : SplitText(imagePaths, ",")) item.ImageList.push_back({++position, std::move(path)});
        // Taken before the append, so the first template of an area gets 1. AppendTemplate finds
        // the same area again, as nothing in between changes the tree.
        item.AreaPosition = static_cast<int>(area->Templates.size()) + 1;
        return AppendTemplate(pageNo, std::move(item));
    });
}

TAVEX_API int TAVEX_CALL AddTemplate_LineUp(int pageNo, const char* text, int a3, int a4, int a5, int a6, int a7,
                                            int a8) {
    return Guarded(kRefused, [&] {
        if (text == nullptr || !HasTarget(pageNo)) return kRefused;
        TemplateItem item;
        item.Kind = kTemplateLineUp;
        item.Text = text;
        item.Uid = DrawMaterialUid(ThePageList());
        // a3 goes in the third place because that is the one head byte the encoder reads for this
        // kind.
        item.HeadBytes = {0, 0, a3};
        item.Extra = {a4, a5, a6};
        item.LineUpFirst = a7;
        // Keeps the low byte: 300 becomes 44. LineUpFirst stays whole here and is cut to a byte in
        // LineUpBlock.
        item.LineUpLast = a8 & 0xFF;
        return AppendTemplate(pageNo, std::move(item));
    });
}
