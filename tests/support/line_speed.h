// SPDX-License-Identifier: Apache-2.0
// The output speed of a terminal in baud, whatever way it was set (also rates without a
// B-constant, which <termios.h> cannot report). Linux only; -1 when it cannot be read.
#pragma once

namespace tavex::test {

long LineSpeed(int fd);

}  // namespace tavex::test
