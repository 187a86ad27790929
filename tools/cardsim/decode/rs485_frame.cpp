// SPDX-License-Identifier: Apache-2.0
// The two RS485 forms: the addressed frame (plain, or with option block and CRC for
// content records) and the short voice frame. Both end with an XOR check over every
// byte but the first; a frame for another address is left alone, as on a real bus.
#include "cardsim/card_state.h"
#include "cardsim/command_table.h"
#include "cardsim/decode/decoders.h"
#include "protocol/crc16_modbus.h"

namespace cardsim {
namespace {

// Leaves out the first byte and the last, which is the check byte itself. CheckXor compares the
// result with frame.back() and so needs a frame that isn't empty.
std::uint8_t XorOf(std::span<const std::uint8_t> frame) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) x ^= frame[i];
    return x;
}

void CheckXor(std::span<const std::uint8_t> frame, Decoded& d) {
    const std::uint8_t want = XorOf(frame), got = frame.back();
    Check(d, "xor", want == got, "bad XOR check: " + Hex(&got, 1) + " instead of " + Hex(&want, 1));
}

// Shortens an address whose first seven bytes are zero to its last byte: 0 0 0 0 0 0 0 5 reads
// "5", while 1 0 0 0 0 0 0 5 reads "1_0_0_0_0_0_0_5".
std::string AddressText(const tavex::Rs485Address& a) {
    bool leadingZeros = true;
    for (std::size_t i = 0; i < 7; ++i) leadingZeros = leadingZeros && a[i] == 0;
    if (leadingZeros) return std::to_string(a[7]);
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i) text += '_';
        text += std::to_string(a[i]);
    }
    return text;
}

// The standard frame that travels inside a CRC-form RS485 frame.
void DecodeInner(std::span<const std::uint8_t> body, Decoded& d) {
    // The inner frame gets its own Decoded, so it can't overwrite the outer command, address or
    // reply. Its fields go under "frame" and its check names get the prefix "frame ", which keeps
    // the two sets apart. Its reply is dropped: the answer follows the RS485 form set by
    // DecodeRs485Frame.
    Decoded inner;
    // 19 bytes is a standard frame with an empty payload: 17 of header and 2 of trailer.
    // DecodeStandardFrame expects its caller to have looked at the four start bytes.
    if (body.size() < 19 || body[0] != 0xFE || body[1] != 0x5C || body[2] != 0x4B || body[3] != 0x89) {
        d.errors.push_back("RS485 body is not a standard frame");
        return;
    }
    DecodeStandardFrame(body, inner);
    d.name = inner.name;
    d.summary = inner.summary;
    d.fields["frame"] = inner.fields;
    for (const auto& [name, value] : inner.checks.members()) d.checks[std::string("frame ") + name] = value;
    d.errors.insert(d.errors.end(), inner.errors.begin(), inner.errors.end());
    d.effects.insert(d.effects.end(), inner.effects.begin(), inner.effects.end());
}

}  // namespace

void DecodeRs485Frame(std::span<const std::uint8_t> frame, const DecodeOptions& options, Decoded& d) {
    Reader r(frame);
    r.take(4);  // FE 98 L(2), checked by the splitter
    Check(d, "rs485", r.u8() == 0x97, "byte 4 is not 97");
    const std::uint8_t code = r.u8();
    d.command = code;
    Check(d, "rs485", r.u8() == 0x00, "byte 6 is not 00");
    tavex::Rs485Address address{};
    for (auto& b : address) b = r.u8();
    d.fields["code"] = HexByte(code);
    d.fields["address"] = AddressText(address);
    CheckXor(frame, d);

    const bool withCrc = code == rs485_codes::kContent;
    std::span<const std::uint8_t> body;
    if (withCrc) {
        const std::uint8_t o0 = r.u8(), p1 = r.u8(), p2 = r.u8();
        Check(d, "rs485", o0 == 0x01, "option block does not start with 01");
        d.fields["p1"] = p1;
        d.fields["p2"] = p2;
        // The last three bytes are the CRC and the XOR check. Without this test, r.left() - 3
        // would wrap round on a short frame.
        if (r.left() < 3) throw PayloadError("CRC-form frame too short for its CRC");
        body = r.take(r.left() - 3);
        // The CRC is sent low byte first and covers byte 1 up to the byte before it. In a frame of
        // 40 bytes it covers bytes 1 to 36, stands at 37 and 38, and the XOR check is at 39.
        const unsigned got = frame[frame.size() - 3] | (frame[frame.size() - 2] << 8);
        const unsigned want = tavex::Crc16Modbus(frame.data() + 1, frame.size() - 4);
        Check(d, "crc", got == want,
              "bad CRC: " + Hex(frame.data() + frame.size() - 3, 2) + " over bytes 1.." +
                  std::to_string(frame.size() - 4));
    } else {
        body = r.take(r.left() - 1);
    }
    // A damaged frame stops here, before its address is compared, because the address bytes
    // themselves may be wrong.
    if (!d.ok()) return;

    if (!options.anyAddress && address != options.ownAddress) {
        d.ignored = true;
        d.name = "frame for another card";
        d.summary = "RS485 " + HexByte(code) + " for address " + AddressText(address) + ", not this card's " +
                    AddressText(options.ownAddress);
        return;
    }
    // Set only after the address test, so a frame for another card leaves the reply untouched.
    d.reply.kind = ReplyShape::Kind::Short;
    d.reply.command = code;
    d.reply.formByte = 0x98;
    switch (code) {
    // Relay and show-page frames are passed on under their standard command numbers, so that one
    // decoder serves both kinds of frame.
    case rs485_codes::kRelay: DecodeDeviceControl(commands::kRelay, body, d); break;
    case rs485_codes::kTimeCheck: DecodeBinaryClock(body, d); break;
    case rs485_codes::kPlayImageGroup: DecodePlayImageGroup(body, d); break;
    case rs485_codes::kPlayShowPage: DecodeDeviceControl(commands::kPlayShowPage, body, d); break;
    case rs485_codes::kCollectedData: DecodeCollectedData(body, d); break;
    case rs485_codes::kContent: DecodeInner(body, d); break;
    default:
        d.name = "unknown RS485 code";
        d.errors.push_back("unknown RS485 code " + HexByte(code));
        break;
    }
    d.summary = "RS485 " + HexByte(code) + " to " + AddressText(address) + ": " + d.summary;
}

void DecodeRs485VoiceFrame(std::span<const std::uint8_t> frame, const DecodeOptions& options, Decoded& d) {
    const std::uint8_t address = frame[1];
    d.command = commands::kVoice;
    d.fields["address"] = address;
    CheckXor(frame, d);
    if (!d.ok()) return;
    // The voice frame has a single address byte, which is compared with the last of the card's
    // eight.
    if (!options.anyAddress && address != options.ownAddress[7]) {
        d.ignored = true;
        d.name = "frame for another card";
        d.summary = "RS485 voice for address " + std::to_string(address) + ", not this card's " +
                    std::to_string(options.ownAddress[7]);
        return;
    }
    d.reply.kind = ReplyShape::Kind::VoiceShort;
    d.reply.address = address;
    // Skips six leading bytes and drops the XOR byte: a frame of 20 bytes passes on bytes 6 to 18.
    // The false says that this form has no 00 00 after the speech.
    DecodeVoice(frame.subspan(6, frame.size() - 7), false, d);
    d.summary = "RS485 " + d.summary;
}

}  // namespace cardsim
