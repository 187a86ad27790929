// SPDX-License-Identifier: Apache-2.0
// Which device a port name "COM<n>" opens. Hosts may point a port at any device path
// (USB adapters, /dev/serial/by-id links, pseudo-terminals); unmapped ports use the
// platform's default device.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavex {

inline constexpr std::size_t kMaxDevicePathLength = 4095;

// false for a port number below 1 or a path longer than kMaxDevicePathLength.
// An empty path removes the mapping.
bool MapComPortTo(int portNumber, std::string_view devicePath);

// "COM<n>" -> n; nothing when the text is not of that form.
std::optional<int> ComPortNumber(std::string_view portName);

// Device path for a port name; empty when the name does not name a port.
std::string DevicePathForPort(std::string_view portName);

std::string ComPortName(int portNumber);

}  // namespace tavex
