// SPDX-License-Identifier: Apache-2.0
// The two RS485 forms: the addressed frame (plain, or with option block and CRC for
// content records) and the short voice frame. Both end with an XOR check over every
// byte but the first. Whose address a frame carries is for the reader's user to judge.
#include <array>

#include "framereader/command_table.h"
#include "framereader/payload_reader.h"

namespace framereader {
namespace {

std::uint8_t XorOf(std::span<const std::uint8_t> frame) {
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) x ^= frame[i];
    return x;
}

void CheckXor(std::span<const std::uint8_t> frame, FrameReading& d) {
    const std::uint8_t want = XorOf(frame), got = frame.back();
    Check(d, "xor", want == got, "bad XOR check: " + Hex(&got, 1) + " instead of " + Hex(&want, 1));
}

// CRC-16/MODBUS (reflected 0x8005, start FFFF), kept here rather than taken from the
// library so that the reader checks the library instead of agreeing with it.
unsigned Crc16Modbus(const std::uint8_t* bytes, std::size_t count) {
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

// The standard frame that travels inside a CRC-form RS485 frame.
void ReadInner(std::span<const std::uint8_t> body, FrameReading& d) {
    FrameReading inner;
    if (body.size() < 19 || body[0] != 0xFE || body[1] != 0x5C || body[2] != 0x4B || body[3] != 0x89) {
        d.errors.push_back("RS485 body is not a standard frame");
        return;
    }
    ReadStandardFrame(body, inner);
    d.name = inner.name;
    d.summary = inner.summary;
    d.fields["frame"] = inner.fields;
    for (const auto& [name, value] : inner.checks.items()) d.checks["frame " + name] = value;
    d.errors.insert(d.errors.end(), inner.errors.begin(), inner.errors.end());
    d.planes = std::move(inner.planes);
}

}  // namespace

void ReadRs485Frame(std::span<const std::uint8_t> frame, FrameReading& d) {
    Reader r(frame);
    r.take(4);  // FE 98 L(2), checked by the splitter
    Check(d, "rs485", r.u8() == 0x97, "byte 4 is not 97");
    const std::uint8_t code = r.u8();
    d.command = code;
    Check(d, "rs485", r.u8() == 0x00, "byte 6 is not 00");
    std::array<std::uint8_t, 8> address{};
    for (auto& b : address) b = r.u8();
    d.fields["code"] = HexByte(code);
    d.fields["address"] = Rs485AddressText(address);
    CheckXor(frame, d);

    const bool withCrc = code == rs485_codes::kContent;
    std::span<const std::uint8_t> body;
    if (withCrc) {
        const std::uint8_t o0 = r.u8(), p1 = r.u8(), p2 = r.u8();
        Check(d, "rs485", o0 == 0x01, "option block does not start with 01");
        d.fields["p1"] = p1;
        d.fields["p2"] = p2;
        if (r.left() < 3) throw PayloadError("CRC-form frame too short for its CRC");
        body = r.take(r.left() - 3);
        const unsigned got = frame[frame.size() - 3] | (frame[frame.size() - 2] << 8);
        const unsigned want = Crc16Modbus(frame.data() + 1, frame.size() - 4);
        Check(d, "crc", got == want,
              "bad CRC: " + Hex(frame.data() + frame.size() - 3, 2) + " over bytes 1.." +
                  std::to_string(frame.size() - 4));
    } else {
        body = r.take(r.left() - 1);
    }
    if (!d.ok()) return;

    switch (code) {
        case rs485_codes::kRelay:
            ReadDeviceControl(commands::kRelay, body, d);
            break;
        case rs485_codes::kTimeCheck:
            ReadBinaryClock(body, d);
            break;
        case rs485_codes::kPlayImageGroup:
            ReadPlayImageGroup(body, d);
            break;
        case rs485_codes::kPlayShowPage:
            ReadDeviceControl(commands::kPlayShowPage, body, d);
            break;
        case rs485_codes::kCollectedData:
            ReadCollectedData(body, d);
            break;
        case rs485_codes::kContent:
            ReadInner(body, d);
            break;
        default:
            d.name = "unknown RS485 code";
            d.errors.push_back("unknown RS485 code " + HexByte(code));
            break;
    }
    d.summary = "RS485 " + HexByte(code) + " to " + Rs485AddressText(address) + ": " + d.summary;
}

void ReadRs485VoiceFrame(std::span<const std::uint8_t> frame, FrameReading& d) {
    const std::uint8_t address = frame[1];
    d.command = commands::kVoice;
    d.fields["address"] = address;
    CheckXor(frame, d);
    if (!d.ok()) return;
    ReadVoice(frame.subspan(6, frame.size() - 7), false, d);
    d.summary = "RS485 " + d.summary;
}

}  // namespace framereader
