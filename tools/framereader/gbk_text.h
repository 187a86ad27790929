// SPDX-License-Identifier: Apache-2.0
// Texts on the wire are GBK bytes; events show them as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace framereader {

// Converts GBK bytes to UTF-8. Bytes that are not valid GBK become U+FFFD, one per
// byte, so a broken text still shows where it broke.
std::string GbkToUtf8(const std::uint8_t* bytes, std::size_t count);
std::string GbkToUtf8(std::string_view bytes);

// For tests and the example values: UTF-8 to GBK (empty on failure).
std::string Utf8ToGbk(std::string_view text);

}  // namespace framereader
