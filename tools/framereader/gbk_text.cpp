// SPDX-License-Identifier: Apache-2.0
#include "framereader/gbk_text.h"

#include "iconv_converter.h"

namespace framereader {

using tavextools::IconvConverter;

std::string GbkToUtf8(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    IconvConverter converter("UTF-8", "GBK");
    if (!converter.ok()) {
        // No converter: keep ASCII, mark the rest.
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[i] < 0x80)
                out += static_cast<char>(bytes[i]);
            else
                out += "\xEF\xBF\xBD";
        }
        return out;
    }
    const char* in = reinterpret_cast<const char*>(bytes);
    std::size_t left = count;
    while (left > 0) {
        if (converter.Run(in, left, out)) break;
        out += "\xEF\xBF\xBD";
        ++in;
        --left;
    }
    return out;
}

std::string GbkToUtf8(std::string_view bytes) {
    return GbkToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string Utf8ToGbk(std::string_view text) {
    IconvConverter converter("GBK", "UTF-8");
    std::string out;
    if (!converter.ok() || !converter.RunAll(text, out)) return {};
    return out;
}

}  // namespace framereader
