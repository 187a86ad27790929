// SPDX-License-Identifier: Apache-2.0
// The frames a call of several frames sends, told from its arguments before the call,
// for the progress bar: image groups go in fragments of planes, a program as its index
// and a frame or a group for each template.
#pragma once

#include <cstddef>

#include "program_file.h"
#include "subcommand.h"

namespace tavexcli {

// A group of `images` images converted for an area of width x height in colourMode.
FramePlan ImageGroupPlan(int colourMode, std::size_t images, int width, int height);

FramePlan ProgramPlan(const ProgramDescription& program);

}  // namespace tavexcli
