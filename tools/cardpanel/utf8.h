// SPDX-License-Identifier: Apache-2.0
// Code points of a UTF-8 text (the decoders hand texts over as UTF-8, converted from
// GBK with iconv); a broken sequence gives U+FFFD.
#pragma once

#include <string_view>
#include <vector>

namespace cardpanel {

std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace cardpanel
