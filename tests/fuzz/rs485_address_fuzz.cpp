// SPDX-License-Identifier: Apache-2.0
// The RS485 address is text from the host. Every number in it must read as the C
// library's decimal conversion reads the start of a text, keeping the low 8 bits, and
// the frames built with the address must carry it where the layout says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/frame_record.h"
#include "protocol/rs485_frame.h"
#include "protocol/split_text.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// The low byte strtoll gives, or -1 when the number is too long for it to be exact.
int ReferenceLowByte(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i + digits < text.size() && text[i + digits] >= '0' && text[i + digits] <= '9') ++digits;
    if (digits > 18) return -1;
    return static_cast<int>(static_cast<unsigned long long>(std::strtoll(text.c_str(), nullptr, 10)) & 0xFFu);
}

void CheckNumber(std::uint8_t got, const std::string& text) {
    const int expected = ReferenceLowByte(text);
    if (expected >= 0) Check(got == expected);
}

std::uint8_t XorFromSecondByte(const tavex::FrameRecord& frame) {
    std::uint8_t x = 0;
    for (std::int32_t i = 1; i + 1 < frame.length; ++i) x ^= frame.data[static_cast<std::size_t>(i)];
    return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto address = tavex::ParseRs485Address(text);
    const auto parts = tavex::SplitText(text, "_");
    if (parts.size() == 8) {
        for (std::size_t i = 0; i < 8; ++i) CheckNumber(address[i], parts[i]);
    } else {
        for (std::size_t i = 0; i < 7; ++i) Check(address[i] == 0);
        CheckNumber(address[7], text);
    }

    tavex::FrameRecord body;
    body.byte(0x03);
    const auto plain = tavex::BuildRs485Frame(body, 0x36, text, 0, 0, false);
    Check(plain && plain->length == 17);
    for (std::size_t i = 0; i < 8; ++i) Check(plain->data[7 + i] == address[i]);
    Check(plain->data[16] == XorFromSecondByte(*plain));

    const auto voice = tavex::BuildVoiceRs485Frame(body, text);
    Check(voice && voice->length == 8);
    Check(voice->data[1] == tavex::LeadingNumberLowByte(text));
    CheckNumber(voice->data[1], text);
    Check(voice->data[7] == XorFromSecondByte(*voice));
    return 0;
}
