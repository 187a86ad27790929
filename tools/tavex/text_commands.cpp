// SPDX-License-Identifier: Apache-2.0
// Texts the card draws itself: internal text, collected values, voice, queue-calling
// lines and text at coordinates. Texts are converted to GBK before anything is sent.
#include <algorithm>
#include <string>
#include <vector>

#include "gbk_text.h"
#include "subcommand.h"
#include "tavex.h"

namespace tavexcli {
namespace {

// Length fields of these payloads are one byte wide.
void CheckByteLength(const std::string& gbk, std::size_t limit, const std::string& what) {
    // The size is in GBK bytes, not characters: a Chinese character takes two, so a limit of 255
    // holds 127 of them.
    if (gbk.size() > limit) {
        throw UsageError(what + " is " + std::to_string(gbk.size()) + " bytes in GBK; at most " +
                         std::to_string(limit) + " fit");
    }
}

// The texts must fit the one frame the library would send on this line; it would refuse
// them with 1 after the line was prepared, while a text too long is the caller's mistake.
void CheckTextsFit(const std::vector<std::string>& texts, const Line& line) {
    // The batch is measured as a whole: three texts of 100 bytes count as 300 against one limit.
    std::size_t total = 0;
    for (const auto& t : texts) total += t.size();
    // A batch has a limit that depends on how many texts share it, whatever the line; only a
    // single text is held to the separate RS485 limit.
    const long long limit = texts.size() > 1 ? TAVEX_INTERNAL_TEXT_BATCH_MAX_BYTES(static_cast<long long>(texts.size()))
                            : line.kind == LineKind::Rs485 ? TAVEX_INTERNAL_TEXT_MAX_BYTES_RS485
                                                           : TAVEX_INTERNAL_TEXT_MAX_BYTES;
    // Compared as signed numbers, because the batch limit may come out below zero for many texts;
    // as an unsigned value it would turn huge and let everything pass. The message shows such a
    // limit as 0.
    if (static_cast<long long>(total) > limit) {
        throw UsageError(std::string(texts.size() == 1 ? "TEXT is " : "the TEXTs are ") + std::to_string(total) +
                         " bytes in GBK, too long for one frame on this line (at most " +
                         std::to_string(limit < 0 ? 0 : limit) + ")");
    }
}

// Converts and checks everything up front, then returns one closure that serves both a single text
// and a batch. No FramePlan is attached, so the call runs without a progress bar.
Send Text(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 64, "TEXT");
    std::vector<std::string> texts;
    for (const auto& t : args.Positionals()) texts.push_back(ToGbk(t, "TEXT"));
    constexpr ArgumentRange kUid = CommandRangeOf("SendInternalText", "uid");
    const int width = args.Int("width", 192, CommandRangeOf("SendInternalText", "width"));
    const int height = args.Int("height", 64, CommandRangeOf("SendInternalText", "height"));
    // Each further text takes the next uid, so the first must leave room for the rest. If the
    // highest uid were 255, three texts could start at 253 at most and use 253, 254 and 255.
    const int uid = args.Int("uid", 1, kUid.low, kUid.high - static_cast<int>(texts.size()) + 1);
    const int colourMode = args.Int("colour-mode", 0, CommandRangeOf("SendInternalText", "colourMode"));
    const auto h =
        args.IntList("head", {9, 1, 1},
                     {CommandRangeOf("SendInternalText", "head1"), CommandRangeOf("SendInternalText", "head2"),
                      CommandRangeOf("SendInternalText", "head3")});
    const auto e =
        args.IntList("extra", {3, 1, 3},
                     {CommandRangeOf("SendInternalText", "extra1"), CommandRangeOf("SendInternalText", "extra2"),
                      CommandRangeOf("SendInternalText", "extra3")});
    const int optionDigit = args.Int("option-digit", 1, CommandRangeOf("SendInternalText", "optionDigit"));
    const int switchFlag = args.Int("switch", 0, CommandRangeOf("SendInternalText", "switchFlag"));
    const int raw = args.Int("raw", 0, CommandRangeOf("SendInternalText", "rawByte"));
    // Done after the conversion, since only the GBK sizes count, and before the Send is returned,
    // so nothing has gone out when it throws.
    CheckTextsFit(texts, line);
    // Captures by value: the texts and the line are copied into the closure, which runs after this
    // function has returned.
    return [=] {
        const int total = static_cast<int>(texts.size());
        // Starting as confirmed lets the loop enter for the first text. Any other result stops the
        // batch at that text and is what the caller gets.
        int result = TAVEX_RESULT_CONFIRMED;
        // Several texts travel as one batch: the library keeps each until the last.
        for (int i = 0; i < total && result == TAVEX_RESULT_CONFIRMED; ++i) {
            // Points into the closure's own copy of the text, which stays alive for the whole
            // library call.
            const char* t = texts[i].c_str();
            if (line.network()) {
                // The batch form also takes the text's position, counted from 1, and the total.
                // Three texts from uid 5 go out as uid 5 (1 of 3), 6 (2 of 3) and 7 (3 of 3).
                result = total == 1
                             ? SendInternalText_Net(t, line.ip.c_str(), line.netMode, width, height, uid, colourMode,
                                                    h[0], h[1], h[2], e[0], e[1], e[2], optionDigit, switchFlag, raw)
                             : SendMulInternalText_Net(t, line.ip.c_str(), line.netMode, width, height, uid + i,
                                                       colourMode, h[0], h[1], h[2], e[0], e[1], e[2], optionDigit,
                                                       switchFlag, raw, i + 1, total);
            } else {
                const char* a = line.rs485Address.c_str();
                result = total == 1 ? SendInternalText_Com(t, a, line.lineType, line.comPort, line.baudRate, width,
                                                           height, uid, colourMode, h[0], h[1], h[2], e[0], e[1], e[2],
                                                           optionDigit, switchFlag, raw)
                                    : SendMulInternalText_Com(t, a, line.lineType, line.comPort, line.baudRate, width,
                                                              height, uid + i, colourMode, h[0], h[1], h[2], e[0], e[1],
                                                              e[2], optionDigit, switchFlag, raw, i + 1, total);
            }
        }
        return result;
    };
}

// Sends one value tagged with a type number. The length is checked on the converted bytes, as that
// is the form that goes into the payload.
Send Value(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "VALUE");
    // The type has no sensible default, so leaving it out is an error; the 0 handed to Int below
    // is therefore never used.
    if (!args.Has("type")) throw UsageError("missing --type N");
    const std::string value = ToGbk(args.Positionals()[0], "VALUE");
    CheckByteLength(value, TAVEX_COLLECTED_DATA_MAX_BYTES, "VALUE");
    const int type = args.Int("type", 0, CommandRangeOf("SendCollectionData", "typeNo"));
    const auto e =
        args.IntList("extra", {1, 1, 1},
                     {CommandRangeOf("SendCollectionData", "extra1"), CommandRangeOf("SendCollectionData", "extra2"),
                      CommandRangeOf("SendCollectionData", "extra3")});
    // The kind of line is settled here, once, so each closure holds a single library call.
    if (line.network()) {
        return [=] {
            return SendCollectionData_Net(value.c_str(), line.ip.c_str(), line.netMode, type, e[0], e[1], e[2]);
        };
    }
    return [=] {
        return SendCollectionData_Com(value.c_str(), line.rs485Address.c_str(), line.lineType, line.comPort,
                                      line.baudRate, type, e[0], e[1], e[2]);
    };
}

// Reads out one text. The three tags are optional on both kinds of line, while the port can be
// chosen on network lines only.
Send Voice(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "TEXT");
    const std::string text = ToGbk(args.Positionals()[0], "TEXT");
    constexpr ArgumentRange kVolume = CommandRangeOf("PlayVoice2", "volume");
    constexpr ArgumentRange kSound = CommandRangeOf("PlayVoice2", "soundPrefix");
    constexpr ArgumentRange kVoice = CommandRangeOf("PlayVoice2", "voiceTag");
    // An option left out passes on the range's own "absent" value, so the library can tell no tag
    // from a tag that was given, such as volume 0.
    const int volume = args.Int("volume", kVolume.absent, kVolume);
    const int sound = args.Int("sound", kSound.absent, kSound);
    const int voice = args.Int("voice", kVoice.absent, kVoice);
    if (line.network()) {
        // The serial call takes no port, so this range is looked up under the network function's
        // full name rather than under the name both forms share.
        const int port = args.Int("port", 1, RangeOf("PlayVoice2_Net", "forwardPort"));
        return
            [=] { return PlayVoice2_Net(text.c_str(), line.ip.c_str(), "", line.netMode, port, volume, sound, voice); };
    }
    // Refused rather than ignored, so that nobody believes a port was selected on a serial line.
    if (args.Has("port")) throw UsageError("--port is for network lines (serial lines use the card's port 2)");
    return [=] {
        return PlayVoice2_Com(text.c_str(), line.rs485Address.c_str(), line.lineType, line.comPort, line.baudRate,
                              volume, sound, voice);
    };
}

// Takes the colour's name or its digit, exactly as written: "green" and "2" both give 2, while
// "Green" and "4" end in a UsageError.
int ColourNumber(const std::string& name) {
    if (name == "red" || name == "1") return 1;
    if (name == "green" || name == "2") return 2;
    if (name == "yellow" || name == "3") return 3;
    throw UsageError("--colour " + name + " is not red, green or yellow");
}

// "{red}", "{green}" and "{yellow}" switch colour inside the line; the rest is GBK text.
std::string LineText(const std::string& text) {
    // Each tag becomes one control byte in the payload, so "{green}" shrinks from seven bytes to
    // one and the length checks see only that one.
    static const struct {
        const char* tag;
        char code;
    } kTags[] = {{"{red}", '\x1F'}, {"{green}", '\x1E'}, {"{yellow}", '\x0A'}};
    std::string out;
    std::string piece;
    // Plain text gathers in piece and is converted run by run, because a single byte of a wider
    // character could not be converted alone. Each pass moves i forward, by a whole tag or by one
    // byte.
    for (std::size_t i = 0; i < text.size();) {
        bool tagged = false;
        for (const auto& t : kTags) {
            const std::string tag = t.tag;
            // Near the end compare looks only at the bytes that are left, so a cut-off "{re" does
            // not match and stays as text, as does an unknown tag like "{blue}".
            if (text.compare(i, tag.size(), tag) == 0) {
                // The text before the tag is written out first, so the colour byte lands exactly
                // where the tag stood. The byte itself bypasses ToGbk. "请{green}A0153" gives 2 + 1
                // + 5 = 8 bytes.
                out += ToGbk(piece, "TEXT");
                piece.clear();
                out += t.code;
                i += tag.size();
                tagged = true;
                break;
            }
        }
        if (!tagged) piece += text[i++];
    }
    // Converts what follows the last tag, or the whole text when it has none.
    return out + ToGbk(piece, "TEXT");
}

// Chooses among three library calls: a paged one for network lines, and a plain one each for
// network and serial lines. The full text is held to the length limit only when no paging was
// asked for.
Send QueueLine(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "TEXT");
    // Tags are replaced before any length check, so the sizes compared below are those of the
    // bytes handed to the library.
    const std::string text = LineText(args.Positionals()[0]);
    const int stopTime = args.Int("stop-time", 1, CommandRangeOf("SendLineUp", "stopTime"));
    const int colour = ColourNumber(args.Text("colour", "red"));
    const int window = args.Int("window", 1, CommandRangeOf("SendLineUp", "windowNo"));
    const int flash = args.Has("flash") ? 1 : 0;
    // The length byte counts 9 + text + 2 flash brackets.
    if (!args.Has("chars-per-page")) CheckByteLength(text, TAVEX_LINE_UP_MAX_BYTES - 2 * flash, "TEXT");
    // With paging only the last page is sent, so the text as a whole may be longer than one frame;
    // the page size is bounded instead.
    if (args.Has("chars-per-page")) {
        if (!line.network()) throw UsageError("--chars-per-page is for network lines");
        if (text.empty()) throw UsageError("TEXT is empty");
        // The last page can take one byte more when a character straddles its start.
        constexpr ArgumentRange kPerPage = RangeOf("SendLineUp2_Net", "charsPerPage");
        // A character takes two bytes, and one byte is kept back for the straddling case. If the
        // limit were 246, flash would leave (246 - 2 - 1) / 2 = 121 characters: 242 bytes, the
        // spare one and the two brackets make 245.
        const int perPage = args.Int("chars-per-page", 0, kPerPage.low,
                                     std::min(kPerPage.high, (TAVEX_LINE_UP_MAX_BYTES - 2 * flash - 1) / 2));
        return [=] {
            return SendLineUp2_Net(text.c_str(), line.ip.c_str(), line.netMode, stopTime, colour, window, flash,
                                   perPage);
        };
    }
    if (line.network()) {
        return [=] {
            return SendLineUp_Net(text.c_str(), line.ip.c_str(), line.netMode, stopTime, colour, window, flash);
        };
    }
    // Reached by RS232 lines only, because the registration of "line" below leaves RS485 out of
    // its line set.
    return [=] {
        return SendLineUp_Com(text.c_str(), line.rs485Address.c_str(), line.lineType, line.comPort, line.baudRate,
                              stopTime, colour, window, flash);
    };
}

// Has no serial branch and relies on being registered for network lines alone. Widening that line
// set would need a serial call here first.
Send Coordinate(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "TEXT");
    const std::string text = ToGbk(args.Positionals()[0], "TEXT");
    CheckByteLength(text, TAVEX_COORDINATE_TEXT_MAX_BYTES, "TEXT");
    const int x = args.Int("x", 0, RangeOf("SendCoordinateText_Net", "x"));
    const int y = args.Int("y", 0, RangeOf("SendCoordinateText_Net", "y"));
    const auto e =
        args.IntList("extra", {0, 0, 0},
                     {RangeOf("SendCoordinateText_Net", "extra1"), RangeOf("SendCoordinateText_Net", "extra2"),
                      RangeOf("SendCoordinateText_Net", "extra3")});
    return [=] { return SendCoordinateText_Net(text.c_str(), line.ip.c_str(), line.netMode, x, y, e[0], e[1], e[2]); };
}

}  // namespace

// The option names in each entry must match those its prepare function reads, and the defaults
// quoted in the help are repeated by hand from the Int, IntList and Text calls above, so change
// both together.
void AddTextCommands(std::vector<Subcommand>& out) {
    out.push_back({"text",
                   "text [line] [options] TEXT...",
                   "show text in the card's own font",
                   "Sends internal text; several TEXTs go as one batch (material numbers UID, UID+1, ...).\n"
                   "  --width W, --height H  area size in pixels (default 192 x 64)\n"
                   "  --uid N              material number (default 1)\n"
                   "  --colour-mode N      0 single, 1 double, 2 full colour (default 0)\n"
                   "  --head A,B,C         display values (default 9,1,1)\n"
                   "  --extra A,B,C        display values (default 3,1,3)\n"
                   "  --option-digit N     1..3 (default 1)\n"
                   "  --switch 0|1         (default 0)\n"
                   "  --raw N              (default 0)\n",
                   {{"width", true},
                    {"height", true},
                    {"uid", true},
                    {"colour-mode", true},
                    {"head", true},
                    {"extra", true},
                    {"option-digit", true},
                    {"switch", true},
                    {"raw", true}},
                   kEveryLine,
                   Text});
    out.push_back({"value",
                   "value [line] --type N [--extra A,B,C] VALUE",
                   "send a collected value",
                   "Sends VALUE (at most 255 bytes in GBK) tagged with type number N (0..255);\n"
                   "the card decides where values of that type appear.\n"
                   "  --extra A,B,C        display values 0..15 (default 1,1,1)\n",
                   {{"type", true}, {"extra", true}},
                   kEveryLine,
                   Value});
    // --port is accepted by the parser on every line; Voice itself rejects it on serial ones.
    out.push_back({"voice",
                   "voice [line] [options] TEXT",
                   "read a text aloud",
                   "Passes TEXT to the speech module on one of the card's ports.\n"
                   "  --port 1|2|3         network lines: 1, 2 the card's RS232 ports, 3 its RS485 port\n"
                   "                       (default 1)\n"
                   "  --volume N           volume tag (0..99; none by default)\n"
                   "  --sound 1|2|3        prompt sound before the text\n"
                   "  --voice 1|2          voice tag\n",
                   {{"port", true}, {"volume", true}, {"sound", true}, {"voice", true}},
                   kEveryLine,
                   Voice});
    // --flash is the one option here that takes no value, and QueueLine only asks whether it is
    // present. --chars-per-page is listed for RS232 too and refused later by QueueLine.
    out.push_back(
        {"line",
         "line [line] [options] TEXT",
         "show a queue-calling line",
         "Sends a call line to a window display. {red}, {green} and {yellow} in TEXT\n"
         "switch colour, e.g. \"请{green}A0153{red}号到10号窗口\". Not offered on RS485 lines.\n"
         "  --colour C           first colour: red (default), green, yellow\n"
         "  --window N           window number (default 1)\n"
         "  --stop-time N        how long the line stays (default 1)\n"
         "  --flash              flash the line\n"
         "  --chars-per-page N   network lines: send only the last page of N double-byte\n"
         "                       characters\n",
         {{"colour", true}, {"window", true}, {"stop-time", true}, {"flash", false}, {"chars-per-page", true}},
         kNetwork | kRs232,
         QueueLine});
    // The line set is what keeps serial lines away from Coordinate, which uses the line's IP
    // address without checking its kind.
    out.push_back({"coord",
                   "coord [line] --x X --y Y [--extra A,B,C] TEXT",
                   "show text at a position",
                   "Places TEXT (at most 255 bytes in GBK) at X, Y. Network lines only.\n"
                   "  --x X, --y Y         position in pixels (default 0, 0)\n"
                   "  --extra A,B,C        display values (default 0,0,0)\n",
                   {{"x", true}, {"y", true}, {"extra", true}},
                   kNetwork,
                   Coordinate});
}

}  // namespace tavexcli
