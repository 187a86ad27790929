// SPDX-License-Identifier: Apache-2.0
// The payload of a program's first frame (kCommandProgramIndex): ASCII, no terminator.
//   program number "%09d"
//   per page:     "," StartTime "-" EndTime "."
//   per template: Uid "%09d" | kind ('8' for every image group) | X/8 "%03d" | Y "%03d"
//                 | Width/8 "%03d" | Height "%03d" | "1000000000#01#10" | ";"
// Templates are listed page by page, area by area, in the order they were added.
#pragma once

#include <string>

#include "programs/page_list.h"

namespace tavex {

// The geometry the index can show: X/8, Y, Width/8 and Height in 0..999.
bool AreaFitsIndex(const ShowArea& area);

// Fields outside their digits are the caller's concern (see AreaFitsIndex).
std::string ProgramIndex(const PageList& pages, int programNumber);

}  // namespace tavex
