// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/card_answer.h"

namespace cardpanel {
namespace {

void Le32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The short forms end with the XOR of every byte after the first.
void AppendXor(std::vector<std::uint8_t>& out) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < out.size(); ++i) x ^= out[i];
    out.push_back(x);
}

}  // namespace

std::uint8_t AcceptStatus(const ReplyShape& shape) {
    return shape.acceptWithO || shape.kind == ReplyShape::Kind::VoiceShort ? 'O' : '1';
}

std::vector<std::uint8_t> AnswerBytes(const ReplyShape& shape, std::uint8_t status) {
    std::vector<std::uint8_t> out;
    switch (shape.kind) {
        case ReplyShape::Kind::None:
            break;
        case ReplyShape::Kind::Standard:
            // Magic, whole length, command, sub-command and three spare bytes, payload length,
            // the status, the two trailer bytes.
            out = {0xFE, 0x5C, 0x4B, 0x89};
            Le32(out, 20);
            out.insert(out.end(), {shape.command, 0x00, 0x00, 0x00, 0x00});
            Le32(out, 1);
            out.insert(out.end(), {status, 0xFF, 0xFF});
            break;
        case ReplyShape::Kind::Short:
            out = {0xFE, 0x97, 0x00, 0x06, shape.formByte, shape.command, status};
            AppendXor(out);
            break;
        case ReplyShape::Kind::VoiceShort:
            out = {0xFE, shape.address, 0x00, 0x06, 0x99, 0x73, status};
            AppendXor(out);
            break;
    }
    return out;
}

}  // namespace cardpanel
