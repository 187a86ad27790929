// SPDX-License-Identifier: Apache-2.0
#include "platform/posix/serial_any_speed.h"

#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>
#endif

namespace tavex::platform {

#ifdef __linux__

// Changes only the speed by reading the current settings, editing them and writing them back, then
// reads them again to judge the rate the driver really chose.
bool set_any_speed(int fd, int baudRate) {
    if (baudRate <= 0) return false;
    termios2 line{};
    if (ioctl(fd, TCGETS2, &line) != 0) return false;
    // Both rate fields must be emptied first, or leftover bits would mix with BOTHER.
    line.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ospeed = static_cast<speed_t>(baudRate);
    line.c_ispeed = static_cast<speed_t>(baudRate);
    if (ioctl(fd, TCSETS2, &line) != 0) return false;

    // The driver stores the rate it could make.
    termios2 applied{};
    if (ioctl(fd, TCGETS2, &applied) != 0) return false;
    const std::int64_t off = static_cast<std::int64_t>(applied.c_ospeed) - baudRate;
    // Integer form of the 2 % limit: 14400 baud passes when at most 288 off.
    return (off < 0 ? -off : off) * 50 <= baudRate;
}

#else

bool set_any_speed(int, int) { return false; }

#endif

}  // namespace tavex::platform
