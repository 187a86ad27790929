// SPDX-License-Identifier: Apache-2.0
// The standard frame: header and trailer checks, then the command's payload decoder.
#include "framereader/command_table.h"
#include "framereader/payload_reader.h"

namespace framereader {

// Header layout: magic 0..3, total length 4..7, command 8, sub-command 9, reserved 10..12, payload
// length 13..16, then the payload and two FF bytes. ReadRs485Frame also comes here, through
// ReadInner, for a frame carried inside another; ReadInner compares the magic itself first. A
// PayloadError from a payload reader is not caught here and passes to the caller.
void ReadStandardFrame(std::span<const std::uint8_t> frame, FrameReading& d) {
    Reader r(frame);
    r.take(4);  // the splitter only hands over frames that start with the magic
    const std::uint32_t total = r.le32();
    const std::uint8_t command = r.u8();
    const std::uint8_t sub = r.u8();
    const auto reserved = r.take(3);
    const std::uint32_t payloadLength = r.le32();
    d.command = command;
    d.fields["command"] = HexByte(command);
    d.fields["sub_command"] = sub;

    // The 19 is 17 header bytes plus 2 trailer bytes: a frame of 24 bytes must announce 24 in all
    // and a payload of 5.
    Check(d, "length", total == frame.size() && payloadLength + 19 == total,
          "bad length: frame of " + std::to_string(frame.size()) + " bytes announces " + std::to_string(total) +
              " in all and a payload of " + std::to_string(payloadLength));
    // The trailer is looked for behind the announced payload, so after a length error its check
    // would only add a misleading second error.
    if (!d.ok()) return;
    const auto payload = frame.subspan(17, payloadLength);
    Check(d, "trailer", frame[17 + payloadLength] == 0xFF && frame[18 + payloadLength] == 0xFF,
          "bad trailer: " + Hex(frame.data() + 17 + payloadLength, 2) + " instead of ffff");

    // Multimedia frames carry fixed bytes 19 32 5E 00 at 9..12; all others zero at 10..12.
    const bool multimedia = command == commands::kMultimediaShort || command == commands::kMultimediaLong;
    // Trailer and header are both checked before the next return, so a frame with both wrong
    // reports both.
    if (multimedia) {
        Check(d, "header",
              sub == kMultimediaSubCommand && reserved[0] == 0x32 && reserved[1] == 0x5E && reserved[2] == 0,
              "bad header: multimedia bytes 9..12 are not 19 32 5e 00");
    } else {
        Check(d, "header", reserved[0] == 0 && reserved[1] == 0 && reserved[2] == 0,
              "bad header: bytes 10..12 are not zero");
    }
    // Payload readers see a frame only once its envelope has passed.
    if (!d.ok()) return;

    switch (command) {
        case commands::kStartPlay:
        case commands::kStopPlay:
        case commands::kRelay:
        case commands::kPlayShowPage:
        case commands::kBrightness:
            ReadDeviceControl(command, payload, d);
            // Start and stop share the device control reader with commands that carry data, so
            // their empty payload is checked here.
            if (command == commands::kStartPlay || command == commands::kStopPlay) {
                Check(d, "payload", payload.empty(),
                      "unexpected payload of " + std::to_string(payload.size()) + " bytes");
            }
            break;
        case commands::kContent:
            ReadContentRecords(payload, d);
            break;
        case commands::kProgramIndex:
            ReadProgramIndex(payload, d);
            break;
        case commands::kCoordinateText:
            ReadCoordinateText(payload, d);
            break;
        case commands::kGreeting:
            ReadGreeting(payload, d);
            break;
        case commands::kTimeCheck:
            ReadClockCheck(payload, d);
            break;
        case commands::kLineUp:
            ReadLineUp(payload, d);
            break;
        case commands::kCollectedData:
            ReadCollectedData(payload, d);
            break;
        case commands::kPlayImageGroup:
            ReadPlayImageGroup(payload, d);
            break;
        case commands::kVoice:
            // For voice the sub-command byte is the forward port, which ReadVoice cannot see
            // because it gets the payload alone.
            d.fields["forward_port"] = sub;
            ReadVoice(payload, true, d);
            break;
        case commands::kMultimediaShort:
        case commands::kMultimediaLong:
            ReadMultimedia(command, payload, d);
            break;
        default:
            d.name = "unknown command";
            d.errors.push_back("unknown command " + HexByte(command));
            break;
    }
    // An unknown command sets no summary; the test keeps a bare command number from passing for
    // one.
    if (!d.summary.empty()) d.summary = HexByte(command) + " " + d.summary;
}

}  // namespace framereader
