// SPDX-License-Identifier: Apache-2.0
#include "core/com_port_map.h"

#include <map>
#include <mutex>

#include "platform/platform.h"

namespace tavex {
namespace {

std::mutex g_lock;
// Built on first use, so a call made during static initialisation finds a live map. Callers hold
// g_lock for as long as they use the reference.
std::map<int, std::string>& Mappings() {
    static std::map<int, std::string> mappings;
    return mappings;
}

}  // namespace

bool MapComPortTo(int portNumber, std::string_view devicePath) {
    if (portNumber < 1 || devicePath.size() > kMaxDevicePathLength) return false;
    std::lock_guard<std::mutex> lock(g_lock);
    if (devicePath.empty()) {
        // Removing a port that has no mapping is not an error.
        Mappings().erase(portNumber);
    } else {
        Mappings()[portNumber] = std::string(devicePath);
    }
    return true;
}

std::optional<int> ComPortNumber(std::string_view portName) {
    constexpr std::string_view prefix = "COM";
    if (portName.size() <= prefix.size() || portName.substr(0, prefix.size()) != prefix) return {};
    long long number = 0;
    for (char c : portName.substr(prefix.size())) {
        if (c < '0' || c > '9') return {};
        number = number * 10 + (c - '0');
        // Testing after each digit keeps the 64-bit number from overflowing, however many digits
        // follow.
        if (number > 0x7fffffff) return {};
    }
    // "COM0" is refused, while leading zeros are accepted: "COM007" gives 7.
    if (number < 1) return {};
    return static_cast<int>(number);
}

std::string DevicePathForPort(std::string_view portName) {
    auto number = ComPortNumber(portName);
    if (!number) return {};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto found = Mappings().find(*number);
        // The path is copied while the lock is held, so a later remapping cannot change it under
        // the caller.
        if (found != Mappings().end()) return found->second;
    }
    return platform::default_serial_device(*number);
}

std::string ComPortName(int portNumber) { return "COM" + std::to_string(portNumber); }

}  // namespace tavex
