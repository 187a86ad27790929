// SPDX-License-Identifier: Apache-2.0
// A card's address is text from the host. The parser must accept exactly the dotted
// quads the C library accepts (and, beyond it, parts with leading zeros), give the same
// address, and its result must print back to a text that parses to the same address.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "transport/ipv4_text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool HasLeadingZero(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const bool partStart = i == 0 || text[i - 1] == '.';
        if (partStart && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = tavex::ParseDottedIpv4(text);

    if (text.find('\0') == std::string::npos) {
        in_addr reference{};
        const bool accepted = inet_pton(AF_INET, text.c_str(), &reference) == 1;
        if (accepted) Check(parsed && *parsed == ntohl(reference.s_addr));
        if (parsed && !HasLeadingZero(text)) Check(accepted);
    }
    if (parsed) {
        const std::string printed = tavex::FormatDottedIpv4(*parsed);
        Check(tavex::ParseDottedIpv4(printed) == parsed);
        if (!HasLeadingZero(text)) Check(printed == text);
    }
    return 0;
}
