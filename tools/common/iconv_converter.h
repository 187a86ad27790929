// SPDX-License-Identifier: Apache-2.0
// The one wrapping of iconv the tools share: texts reach the card as GBK bytes and are
// shown as UTF-8.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavextools {

class IconvConverter {
public:
    IconvConverter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvConverter() {
        if (ok()) iconv_close(cd_);
    }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;

    // False when the system has no converter between the two encodings.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can, appending to out; false at the first invalid or
    // incomplete sequence, with in and left at it (the converter is reset for a retry
    // after it).
    bool Run(const char*& in, std::size_t& left, std::string& out) {
        char buffer[512];
        while (left > 0) {
            char* o = buffer;
            std::size_t room = sizeof buffer;
            char* from = const_cast<char*>(in);  // iconv's signature; it does not write
            const std::size_t r = iconv(cd_, &from, &left, &o, &room);
            in = from;
            out.append(buffer, static_cast<std::size_t>(o - buffer));
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) continue;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

    // The whole text, or false when any of it cannot be converted.
    bool RunAll(std::string_view text, std::string& out) {
        out.clear();
        const char* in = text.data();
        std::size_t left = text.size();
        return Run(in, left, out);
    }

private:
    iconv_t cd_;
};

}  // namespace tavextools
