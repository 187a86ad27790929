// SPDX-License-Identifier: Apache-2.0
#include "frame_plan.h"

#include <algorithm>
#include <cstdint>

#include "tavex.h"

namespace tavexcli {
namespace {

// What a content record and its frame add to the bytes they carry, near enough for a
// progress estimate.
constexpr std::size_t kFrameOverheadBytes = 80;
// The program index takes this many bytes per template.
constexpr std::size_t kIndexBytesPerTemplate = 39;

// Mode 1 has two planes and mode 2 three; any other value counts as one.
int PlaneCount(int colourMode) { return colourMode == 1 ? 2 : colourMode == 2 ? 3 : 1; }

// Each plane takes one bit per pixel: two images of 64 x 32 in mode 1 make 2 * 2 * 64 * 32 / 8 =
// 1024 bytes. These are cut into fragments, one frame each, added after the frames already in the
// plan.
void AddGroup(FramePlan& plan, int colourMode, std::size_t images, int width, int height) {
    // Despite its name this is a byte count. A negative size is raised to 0 before the cast, which
    // would otherwise make it huge; a zero size adds no frames.
    const std::uint64_t planes = static_cast<std::uint64_t>(PlaneCount(colourMode)) * images *
                                 static_cast<std::uint64_t>(std::max(width, 0)) *
                                 static_cast<std::uint64_t>(std::max(height, 0)) / 8;
    for (std::uint64_t sent = 0; sent < planes; sent += TAVEX_IMAGE_FRAGMENT_BYTES) {
        // The last fragment carries just what is left.
        const std::uint64_t fragment = std::min<std::uint64_t>(TAVEX_IMAGE_FRAGMENT_BYTES, planes - sent);
        plan.frameBytes.push_back(static_cast<std::size_t>(fragment) + kFrameOverheadBytes);
    }
}

}  // namespace

FramePlan ImageGroupPlan(int colourMode, std::size_t images, int width, int height) {
    FramePlan plan;
    AddGroup(plan, colourMode, images, width, height);
    return plan;
}

FramePlan ProgramPlan(const ProgramDescription& program) {
    FramePlan plan;
    std::size_t templates = 0;
    for (const auto& page : program.pages) {
        for (const auto& area : page.areas) templates += area.templates.size();
    }
    // The index frame comes first and needs the total, hence the separate counting pass. Three
    // templates give 3 * 39 + 80 = 197 bytes; a program with none still has this frame.
    plan.frameBytes.push_back(templates * kIndexBytesPerTemplate + kFrameOverheadBytes);
    for (const auto& page : program.pages) {
        for (const auto& area : page.areas) {
            for (const auto& t : area.templates) {
                if (t.kind == ProgramTemplate::Kind::Images) {
                    // The text lists the images separated by commas, so two commas mean three
                    // images. An empty text counts as one.
                    const auto images = static_cast<std::size_t>(std::count(t.text.begin(), t.text.end(), ',')) + 1;
                    AddGroup(plan, t.colourMode, images, area.width, area.height);
                } else {
                    plan.frameBytes.push_back(t.text.size() + kFrameOverheadBytes);
                }
            }
        }
    }
    return plan;
}

}  // namespace tavexcli
