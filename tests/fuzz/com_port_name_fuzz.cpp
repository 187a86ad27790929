// SPDX-License-Identifier: Apache-2.0
// Port names ("COM<n>") reach the serial line from the host's port numbers and from the
// calling-service family's texts. A name must give its number exactly when it is "COM"
// and a decimal number from 1 to INT_MAX, that number must name the port again, and a
// mapped port must open the mapped device.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/com_port_map.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The number a well-formed name carries, or -1.
long long ReferenceNumber(std::string_view name) {
    if (name.size() <= 3 || name.substr(0, 3) != "COM") return -1;
    std::string_view digits = name.substr(3);
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
    }
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.size() > 10) return -1;
    long long number = 0;
    for (char c : digits) number = number * 10 + (c - '0');
    return number >= 1 && number <= INT_MAX ? number : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const auto number = tavex::ComPortNumber(name);
    const long long expected = ReferenceNumber(name);
    Check(number ? *number == expected : expected == -1);
    Check(tavex::DevicePathForPort(name).empty() == !number);
    if (!number) return 0;

    Check(tavex::ComPortNumber(tavex::ComPortName(*number)) == number);
    Check(tavex::MapComPortTo(*number, name));
    Check(tavex::DevicePathForPort(name) == name);
    Check(tavex::MapComPortTo(*number, ""));
    Check(tavex::DevicePathForPort(name) == "/dev/ttyS" + std::to_string(*number - 1));
    return 0;
}
