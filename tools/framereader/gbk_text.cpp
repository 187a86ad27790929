// SPDX-License-Identifier: Apache-2.0
#include "framereader/gbk_text.h"

#include <iconv.h>

#include <cerrno>

namespace framereader {
namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false at the first invalid or incomplete
    // sequence, leaving `in` and `left` at it.
    bool run(char*& in, std::size_t& left, std::string& out) {
        char buffer[512];
        while (left > 0) {
            char* o = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t r = iconv(cd_, &in, &left, &o, &room);
            out.append(buffer, static_cast<std::size_t>(o - buffer));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) continue;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

}  // namespace

std::string GbkToUtf8(const std::uint8_t* bytes, std::size_t count) {
    std::string out;
    Converter converter("UTF-8", "GBK");
    if (!converter.ok()) {
        // No converter: keep ASCII, mark the rest.
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[i] < 0x80) out += static_cast<char>(bytes[i]);
            else out += "\xEF\xBF\xBD";
        }
        return out;
    }
    std::string copy(reinterpret_cast<const char*>(bytes), count);
    char* in = copy.data();
    std::size_t left = copy.size();
    while (left > 0) {
        if (converter.run(in, left, out)) break;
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
    Converter converter("GBK", "UTF-8");
    if (!converter.ok()) return {};
    std::string copy(text);
    char* in = copy.data();
    std::size_t left = copy.size();
    std::string out;
    if (!converter.run(in, left, out)) return {};
    return out;
}

}  // namespace framereader
