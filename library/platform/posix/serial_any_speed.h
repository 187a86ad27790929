// SPDX-License-Identifier: Apache-2.0
// Baud rates beyond the B-constants of <termios.h> (14400, 56000, 128000, 250000, ...):
// Linux sets any rate through its second terminal interface, which cannot be included
// together with <termios.h>, hence a file of its own.
#pragma once

namespace tavex::platform {

// Sets both speeds of the line to baudRate; its other settings stay as they are. false
// where the system cannot, or the driver's rate is more than 2 % off (beyond what a UART
// at the other end tolerates).
bool set_any_speed(int fd, int baudRate);

}  // namespace tavex::platform
