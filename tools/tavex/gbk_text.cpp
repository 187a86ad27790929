// SPDX-License-Identifier: Apache-2.0
#include "gbk_text.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "arguments.h"
#include "iconv_converter.h"

namespace tavexcli {
namespace {

// Shared by the whole process: UseLocaleEncoding sets it and ToGbk reads it, so the former must
// run before the first text is converted.
std::string g_sourceEncoding = "UTF-8";

// iconv in one go; false when some input could not be converted.
bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
    // A new converter for each call, so no shift state is carried from one text to the next. An
    // unsupported pair of encodings is a runtime_error, not a UsageError, because the operator's
    // text is not at fault.
    tavextools::IconvConverter converter(to, from);
    if (!converter.ok()) throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    return converter.RunAll(in, out);
}

// Length of the UTF-8 sequence that starts at text[i] and its code point; 0 if invalid.
std::size_t DecodeUtf8(const std::string& text, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = b(i);
    std::size_t n = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    // The lead byte's high bits give the length, and its remaining bits begin the code point. A
    // continuation byte (10xxxxxx) in this place fits no case and is invalid.
    if ((lead & 0xE0) == 0xC0) {
        n = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4;
        cp = lead & 0x07;
    } else
        return 0;
    // The sequence is cut off by the end of the text. This test must come before the loop, which
    // reads up to i + n - 1.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        // Each further byte adds six bits: E4 B8 AD goes from 0x4 to 0x138 to 0x4E2D.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as overlong; surrogates and values above 0x10FFFF are refused
    // too.
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

void UseLocaleEncoding() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    // "ANSI_X3.4-1968" is glibc's name for plain ASCII, the codeset of the "C" locale.
    if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(codeset, "ASCII") == 0) {
        g_sourceEncoding = "UTF-8";
    } else {
        g_sourceEncoding = codeset;
    }
}

std::string ToGbk(const std::string& text, const std::string& what) {
    std::string utf8 = text;
    // Text already in UTF-8 skips this step; its validity is checked by DecodeUtf8 in the loop
    // below.
    if (g_sourceEncoding != "UTF-8" && !Convert("UTF-8", g_sourceEncoding.c_str(), text, utf8)) {
        throw UsageError(what + " is not valid " + g_sourceEncoding + " text");
    }
    // Character by character, so a refusal can name the character.
    std::string gbk;
    // Counts characters from 1 for the message, while i counts bytes from 0. After one three-byte
    // character, i is 3 and position is 2.
    std::size_t position = 1;
    for (std::size_t i = 0; i < utf8.size(); ++position) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8(utf8, i, cp);
        if (n == 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[i]));
            throw UsageError(what + " is not valid UTF-8 (byte " + byte + " at offset " + std::to_string(i) + ")");
        }
        const std::string character = utf8.substr(i, n);
        std::string converted;
        // ASCII has the same single bytes in GBK, so it is copied without setting up a converter.
        if (cp < 0x80) {
            converted = character;
        } else if (!Convert("GBK", "UTF-8", character, converted)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            throw UsageError(what + ": GBK has no character " + code + " \"" + character + "\" (character " +
                             std::to_string(position) + ")");
        }
        gbk += converted;
        i += n;
    }
    return gbk;
}

}  // namespace tavexcli
