// Sending the program: check it whole, send the index frame, then one content frame
// per template (an image group per image-group template), and empty the program only
// when everything went through.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "programs/page_list.h"
#include "protocol/frame_record.h"

namespace tavex {

inline constexpr int kMaxTemplateUid = 999999999;

// One step of the walk: a ready content frame, or an image-group template with its area.
struct ImageGroupStep {
    const TemplateItem* item;
    const ShowArea* area;
};
using ProgramStep = std::variant<FrameRecord, ImageGroupStep>;

struct ProgramPlan {
    FrameRecord index;  // the finished 0x22 frame
    std::vector<ProgramStep> steps;
};

// Nothing when the program must be refused before any traffic: no page, a page without
// area, an area without template, an empty internal text, an image group without image,
// geometry or a uid the encoding cannot show, an index or content over one frame.
std::optional<ProgramPlan> PlanProgram(const PageList& pages, int programNumber);

}  // namespace tavex
