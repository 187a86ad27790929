// SPDX-License-Identifier: Apache-2.0
#include "framereader/answer_reading.h"

#include "framereader/command_table.h"
#include "framereader/json.h"

namespace framereader {
namespace {

// Sorts an answer by its leading bytes into a standard, voice-short, short or unknown form, then
// judges it by the rules of its line. ReadAnswer fills form, command and status first, because the
// network judging works from those fields, while the serial judging goes back to the raw bytes.
// The judgement text and the summary are built last, from the result. Bytes at fixed places are
// tested through a bounds check that counts a byte past the end as no match, so a cut-off answer
// fails the test instead of being read beyond its end.
bool Has(std::span<const std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    return at < bytes.size() && bytes[at] == value;
}

const char* ReplyName(int command) {
    switch (command) {
        case replies::kAcknowledge:
            return "acknowledgement";
        case replies::kContent:
            return "content";
        case replies::kVoice:
            return "voice";
        case replies::kMultimediaShort:
            return "multimedia (short form)";
        case replies::kMultimediaLong:
            return "multimedia (long form)";
        case commands::kGreeting:
            return "greeting";
        default:
            return nullptr;
    }
}

std::string StatusText(int status) {
    if (status < 0) return "no status";
    // Printable bytes are shown as the character, the rest in hex: 0x31 gives status "1", while a
    // space (0x20) goes through HexByte.
    if (status >= 0x21 && status < 0x7F) return std::string("status \"") + static_cast<char>(status) + "\"";
    return "status " + HexByte(static_cast<unsigned>(status));
}

void JudgeNetwork(AnswerReading& a) {
    switch (a.command) {
        case replies::kContent:
        case replies::kMultimediaShort:
        case replies::kMultimediaLong:
        case replies::kAcknowledge:
            // A missing status (-1) matches none of the three, so a content reply cut off before
            // byte 17 ends as kResultSoFar, not as kNotRecognised.
            a.result = a.status == '1' ? 0 : a.status == '2' ? 3 : a.status == '3' ? 4 : AnswerReading::kResultSoFar;
            break;
        case replies::kVoice:
            a.result = a.status == 'O' ? 0 : AnswerReading::kNotRecognised;
            break;
        default:
            a.result = AnswerReading::kNotRecognised;
            break;
    }
}

void JudgeSerial(std::span<const std::uint8_t> b, AnswerReading& a) {
    if (b.empty() || b[0] != 0xFE) {
        a.result = 1;
    } else if (Has(b, 3, 0x89)) {
        // The standard form is tested first because its status is at byte 17, not at byte 6. A
        // "3", an unlisted value and a missing byte 17 end alike in 1.
        a.result = Has(b, 17, '1') || Has(b, 17, 'O') ? 0 : Has(b, 17, '2') ? 3 : 1;
    } else if (Has(b, 6, 'O') || (Has(b, 1, 0x97) && (Has(b, 6, '1') || Has(b, 6, 0x00)))) {
        a.result = 0;
    } else {
        a.result = 1;
    }
}

std::string Judgement(int result) {
    switch (result) {
        case 0:
            return "confirmed";
        case 1:
            return "failed (1)";
        case 3:
            return "refused (3)";
        case 4:
            return "refused (4)";
        case AnswerReading::kResultSoFar:
            return "recognised, unlisted status: the result so far";
        default:
            return "not recognised";
    }
}

}  // namespace

AnswerReading ReadAnswer(std::span<const std::uint8_t> b, LineKind line) {
    AnswerReading a;
    const bool standard = Has(b, 0, 0xFE) && Has(b, 3, 0x89);
    if (standard) {
        a.form = "standard";
        if (b.size() > 8) a.command = b[8];
        if (b.size() > 17) a.status = b[17];
    } else if (Has(b, 0, 0xFE) && Has(b, 4, 0x99) && Has(b, 5, 0x73)) {
        // Must come before the short form, which these bytes would also match and which would
        // report 0x73 as the command.
        a.form = "voice-short";
        a.command = commands::kVoice;
        if (b.size() > 6) a.status = b[6];
    } else if (Has(b, 0, 0xFE) && b.size() > 5) {
        a.form = "short";
        a.command = b[5];
        if (b.size() > 6) a.status = b[6];
    } else {
        a.form = "unknown";
    }
    if (line == LineKind::Network) {
        // The short and unknown forms keep the default kNotRecognised on a network line, whatever
        // their status byte holds.
        if (standard) JudgeNetwork(a);
    } else {
        JudgeSerial(b, a);
    }
    a.judgement = Judgement(a.result);

    std::string what;
    if (a.form == "standard") {
        const char* name = ReplyName(a.command);
        // The string behind c_str() lives until the end of the whole expression, so it is copied
        // into what in time.
        what = std::string("reply ") + (name            ? name
                                        : a.command < 0 ? "(cut short)"
                                                        : HexByte(static_cast<unsigned>(a.command)).c_str());
    } else if (a.form == "voice-short") {
        what = "short voice reply";
    } else if (a.form == "short") {
        what = "short reply to " + HexByte(static_cast<unsigned>(a.command));
    } else {
        what = "unrecognised answer of " + std::to_string(b.size()) + " byte(s)";
    }
    a.summary = what + (a.form == "unknown" ? "" : ", " + StatusText(a.status)) + ": " + a.judgement;
    return a;
}

}  // namespace framereader
