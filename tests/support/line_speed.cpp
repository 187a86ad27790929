// SPDX-License-Identifier: Apache-2.0
#include "support/line_speed.h"

// Not together with <termios.h>: the second terminal interface redefines its names.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tavex::test {

long LineSpeed(int fd) {
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return -1;
    return static_cast<long>(line.c_ospeed);
}

}  // namespace tavex::test
