// SPDX-License-Identifier: Apache-2.0
// The content payload of one non-image template: a ContentRecord (kind '7', '6', '5')
// or the date-time item, with the template's place in the program.
//   collected-data block (17): 01 | TypeNo | 01 01 | Extra0 low nibble twice
//                              | Extra1<<4 | Extra2 (nibbles) | eleven 00
//   line-up block (8):         LineUpFirst | Extra1<<4 | Extra2 (nibbles) | 08 01 00 00 00 00
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "programs/page_list.h"
#include "protocol/frame_record.h"

namespace tavex {

std::array<std::uint8_t, 17> CollectedDataBlock(const TemplateItem& item);
std::array<std::uint8_t, 8> LineUpBlock(const TemplateItem& item);

// Nothing for image groups, a uid outside nine digits, or a record over one frame record.
std::optional<FrameRecord> EncodeTemplateContent(const TemplateItem& item, const ShowArea& area, int sequenceNo,
                                                 bool lastFlag);

}  // namespace tavex
