// SPDX-License-Identifier: Apache-2.0
#include "programs/template_send.h"

#include <string_view>

#include "commands/command_send.h"
#include "core/export_guard.h"
#include "images/bitmap_to_planes.h"
#include "images/image_group_send.h"
#include "platform/platform.h"
#include "programs/program_index.h"
#include "programs/template_content.h"
#include "protocol/send_result.h"
#include "tavex.h"

namespace tavex {
namespace {

constexpr int kIndexRetryPauseMs = 10;

bool TemplateAcceptable(const TemplateItem& item) {
    if (item.Uid < 0 || item.Uid > kMaxUid) return false;
    if (item.Kind == kTemplateInternalText && item.Text.empty()) return false;
    if (IsImageGroupKind(item.Kind) && item.ImageList.empty()) return false;
    return true;
}

// Every image of the template is one group of all of them, converted for its area. A
// picture that cannot be read refuses the program before the index goes out, so the
// card never gets an index whose content does not follow.
std::optional<ImageGroupStep> PlanImageGroup(const TemplateItem& item, const ShowArea& area) {
    const int count = static_cast<int>(item.ImageList.size());
    if (count > kMaxGroupImages) return std::nullopt;
    const ImageGroupItem values{area.Width,
                                area.Height,
                                item.Uid,
                                ClampColourMode(item.ColourMode),
                                item.HeadBytes[0],
                                item.HeadBytes[1],
                                item.HeadBytes[2],
                                1,
                                1,
                                count,
                                count};
    std::vector<std::uint8_t> collected;
    for (const auto& image : item.ImageList) {
        const auto planes = BitmapToPlanes(image.Path, values.colourMode, values.width, values.height);
        if (!planes) return std::nullopt;
        if (collected.empty()) {
            // Every image of the area converts to as many bytes: a group the fragment
            // numbers cannot count is refused before the rest is read.
            const auto total = static_cast<std::int64_t>(planes->size()) * count;
            if (total > kMaxImageFragments * static_cast<std::int64_t>(kImageFragmentBytes)) return std::nullopt;
            collected.reserve(static_cast<std::size_t>(total));
        }
        collected.insert(collected.end(), planes->begin(), planes->end());
    }
    auto payloads = BuildImageGroupPayloads(collected, values);
    if (!payloads) return std::nullopt;
    for (const FrameRecord& payload : *payloads) {
        if (!StandardFrame(kRouteImageGroup, payload)) return std::nullopt;
    }
    return ImageGroupStep{std::move(*payloads)};
}

}  // namespace

std::optional<ProgramPlan> PlanProgram(const PageList& pages, int programNumber) {
    if (pages.empty()) return std::nullopt;
    int templates = 0;
    for (const ShowPage& page : pages) {
        if (page.Areas.empty()) return std::nullopt;
        for (const ShowArea& area : page.Areas) {
            if (area.Templates.empty() || !AreaFitsIndex(area)) return std::nullopt;
            for (const TemplateItem& item : area.Templates) {
                if (!TemplateAcceptable(item)) return std::nullopt;
                ++templates;
            }
        }
    }

    ProgramPlan plan;
    const std::string index = ProgramIndex(pages, programNumber);
    plan.index = RecordOf(reinterpret_cast<const std::uint8_t*>(index.data()), index.size());
    if (!StandardFrame(kRouteProgramIndex, plan.index)) return std::nullopt;

    // Sequence numbers run across the whole program, image groups included; the last
    // template of the last area of the last page carries the closing mark.
    plan.steps.reserve(static_cast<std::size_t>(templates));
    int sequenceNo = 0;
    for (const ShowPage& page : pages) {
        for (const ShowArea& area : page.Areas) {
            for (const TemplateItem& item : area.Templates) {
                ++sequenceNo;
                if (IsImageGroupKind(item.Kind)) {
                    auto group = PlanImageGroup(item, area);
                    if (!group) return std::nullopt;
                    plan.steps.emplace_back(std::move(*group));
                    continue;
                }
                const auto content = EncodeTemplateContent(item, area, sequenceNo, sequenceNo == templates);
                if (!content || !StandardFrame(kRouteProgramContent, *content)) return std::nullopt;
                plan.steps.emplace_back(*content);
            }
        }
    }
    return plan;
}

}  // namespace tavex

using namespace tavex;

TAVEX_API int TAVEX_CALL SendTemplateData_Net(const char* ip, int mode) {
    return Guarded(SendResult::Failed, [&] {
        if (ip == nullptr) return SendResult::Failed;
        PageList& pages = ThePageList();
        const auto plan = PlanProgram(pages, DrawProgramNumber());
        if (!plan) return SendResult::Failed;

        int result = SendCommandNet(kRouteProgramIndex, ip, mode, plan->index);
        if (result != SendResult::Confirmed) {
            platform::sleep_ms(kIndexRetryPauseMs);
            result = SendCommandNet(kRouteProgramIndex, ip, mode, plan->index);
            if (result != SendResult::Confirmed) return result;
        }

        // A content frame gets one more try at once; an image group is not retried here.
        // The first template that fails ends the walk with its result and the program is
        // kept: the card holds an incomplete program, and the host may send it again.
        for (const ProgramStep& step : plan->steps) {
            if (const auto* content = std::get_if<FrameRecord>(&step)) {
                result = SendCommandNet(kRouteProgramContent, ip, mode, *content);
                if (result != SendResult::Confirmed) result = SendCommandNet(kRouteProgramContent, ip, mode, *content);
            } else {
                result = SendCommandNet(kRouteImageGroup, ip, mode, std::get<ImageGroupStep>(step).fragments);
            }
            if (result != SendResult::Confirmed) return result;
        }
        pages.clear();
        return result;
    });
}
