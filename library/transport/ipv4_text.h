// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavex {

// Strict dotted-quad IPv4 text ("192.168.0.231") to a host-order address; nothing for
// any other text (no shorthand forms, no blanks, each part 0..255).
std::optional<std::uint32_t> ParseDottedIpv4(std::string_view text);

// Dotted decimal form, no leading zeros ("192.168.0.231").
std::string FormatDottedIpv4(std::uint32_t address);

}  // namespace tavex
