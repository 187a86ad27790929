// SPDX-License-Identifier: Apache-2.0
// Sending the program: check it whole, send the index frame, then one content frame
// per template (an image group per image-group template), and empty the program only
// when everything went through. Every picture is read and converted once, while the
// program is checked; the sends go out from what was converted, so a program send
// touches no process-wide image state (a host's half-built image group stays open).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "programs/page_list.h"
#include "protocol/frame_record.h"

namespace tavex {

// One step of the walk: a content payload, or an image-group template's fragment
// payloads, which go out in one transport call.
struct ImageGroupStep {
    FrameList fragments;
};
using ProgramStep = std::variant<FrameRecord, ImageGroupStep>;

// Payloads: the index goes out on kRouteProgramIndex, content on kRouteProgramContent;
// each is known to fit its frame.
struct ProgramPlan {
    FrameRecord index;
    std::vector<ProgramStep> steps;
};

// Nothing when the program must be refused before any traffic: no page, a page without
// area, an area without template, an empty internal text, an image group without image
// or with one that cannot be read, geometry or a uid the encoding cannot show, an index
// or content over one frame.
std::optional<ProgramPlan> PlanProgram(const PageList& pages, int programNumber);

}  // namespace tavex
