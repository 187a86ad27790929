// SPDX-License-Identifier: Apache-2.0
// Single-line bar screens on an RS232 line: their text and their settings.
#include <string>

#include "gbk_text.h"
#include "subcommand.h"
#include "tavex.h"

namespace tavexcli {
namespace {

// Turns the options of two subcommands into calls of the library's bar-screen functions.
// AddBarScreenCommands registers each entry with its help, its option list, the line kind it
// accepts and its prepare function, BarText or BarSettings. These read and check all arguments
// first, throwing UsageError on a bad one, and return a closure that makes the library call once
// it is run, so checking sends nothing.
int BarColour(const std::string& name) {
    if (name == "red" || name == "1") return 1;
    if (name == "green" || name == "2") return 2;
    if (name == "yellow" || name == "3") return 3;
    throw UsageError("--colour " + name + " is not red, green or yellow");
}

Send BarText(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "TEXT");
    // Converted before anything is measured, because the screen count and the frame limit below
    // work on the bytes of the converted text, not on those of the input.
    const std::string text = ToGbk(args.Positionals()[0], "TEXT");
    // The limits are looked up by library function and parameter name. The fallbacks here and
    // below are repeated in the help text of the subcommand, so the two must change together.
    const int address = args.Int("address", 0, RangeOf("SendContent2BarScreen_Com", "address"));
    const int colour = BarColour(args.Text("colour", "red"));
    // The screen count divides by 2 * chars, so the range used here must not admit 0.
    const int chars = args.Int("chars", 4, RangeOf("SendContent2BarScreen_Com", "charsPerScreen"));
    // The frame's length field is 16 bits: count blocks of 4 * (chars + 3) bytes.
    const std::size_t screens = (text.size() + 2 * chars - 1) / (2 * chars) + 1;
    // The division rounds up to whole screens and one more is added. With chars = 4 a screen holds
    // 8 bytes of text and takes 4 * 7 = 28 bytes of frame, so 10 bytes of text count as 2 + 1 = 3
    // screens and 19 + 84 = 103 bytes. The longest text is then 808 bytes: 102 screens make 2875,
    // while one byte more makes 103 screens and 2903, over the limit.
    if (19 + screens * 4 * (chars + 3) > 2900) throw UsageError("TEXT is too long for one bar-screen frame");
    const int loops = args.Int("loops", 0, RangeOf("SendContent2BarScreen_Com", "loopTimes"));
    const int moveIn = args.Int("move-in", 0, RangeOf("SendContent2BarScreen_Com", "moveIn"));
    const int moveOut = args.Int("move-out", 0, RangeOf("SendContent2BarScreen_Com", "moveOut"));
    const int stopTime = args.Int("stop-time", 1, RangeOf("SendContent2BarScreen_Com", "stopTime"));
    const int speed = args.Int("speed", 1, RangeOf("SendContent2BarScreen_Com", "speed"));
    const int flashStart = args.Int("flash-start", 0, RangeOf("SendContent2BarScreen_Com", "flashStart"));
    const int flashLength = args.Int("flash-length", 0, RangeOf("SendContent2BarScreen_Com", "flashLength"));
    // A flag is stored with an empty value, so its presence is tested rather than its text.
    const int keep = args.Has("keep") ? 1 : 0;
    // Captured by value, because the closure runs after this function has returned: text and line
    // are copies inside it, and text.c_str() points into the closure's own string during the call.
    return [=] {
        // The two values of 1 after chars are fixed; no option changes them.
        return SendContent2BarScreen_Com(text.c_str(), line.lineType, line.comPort, line.baudRate, address, colour,
                                         chars, 1, 1, loops, moveIn, moveOut, stopTime, speed, flashStart, flashLength,
                                         keep);
    };
}

Send BarSettings(const Arguments& args, const Line& line) {
    // With both bounds 0 the "missing" message cannot arise, so the empty name is never shown; a
    // stray word is refused.
    args.ExpectPositionals(0, 0, "");
    // Unlike bar-text, which falls back to address 0, settings go out only to a display that was
    // named. The fallback in the next line is therefore never used.
    if (!args.Has("address")) throw UsageError("missing --address N");
    const int address = args.Int("address", 0, RangeOf("SetParams4BarScreen_Com", "address"));
    const int value1 = args.Int("value1", 0, RangeOf("SetParams4BarScreen_Com", "value1"));
    const int value2 = args.Int("value2", 0, RangeOf("SetParams4BarScreen_Com", "value2"));
    const int choice = args.Int("choice", 0, RangeOf("SetParams4BarScreen_Com", "choice"));
    const int level = args.Int("level", 0, RangeOf("SetParams4BarScreen_Com", "level"));
    const int switchValue = args.Int("switch", 0, RangeOf("SetParams4BarScreen_Com", "switchValue"));
    // Holds copies of the line and the checked numbers, as in BarText.
    return [=] {
        return SetParams4BarScreen_Com(line.lineType, line.comPort, line.baudRate, address, value1, value2, choice,
                                       level, switchValue);
    };
}

}  // namespace

// Each name in an option list must match the one its prepare function asks for, without the
// dashes: a name missing from the list is not declared to the parser, so its value could never be
// read. The second field says whether the option takes a value, which is why keep alone has false.
void AddBarScreenCommands(std::vector<Subcommand>& out) {
    out.push_back({"bar-text",
                   "bar-text --com N|--device PATH [options] TEXT",
                   "show a text on a bar screen",
                   "Sends TEXT to a bar screen as screens of --chars double-byte characters.\n"
                   "RS232 lines only.\n"
                   "  --address N          display address (default 0)\n"
                   "  --colour C           red (default), green, yellow\n"
                   "  --chars N            double-byte characters per screen (default 4)\n"
                   "  --loops N            how often the text runs, 0 for ever (default 0)\n"
                   "  --move-in N, --move-out N   move style 0..8 (default 0, at once)\n"
                   "  --stop-time N        stay of each screen in units of 5 s, 255 static (default 1)\n"
                   "  --speed N            0 fastest .. 7 slowest (default 1)\n"
                   "  --flash-start N, --flash-length N   flashing bytes (default 0, 0)\n"
                   "  --keep               keep the text over a power loss\n",
                   {{"address", true},
                    {"colour", true},
                    {"chars", true},
                    {"loops", true},
                    {"move-in", true},
                    {"move-out", true},
                    {"stop-time", true},
                    {"speed", true},
                    {"flash-start", true},
                    {"flash-length", true},
                    {"keep", false}},
                   kRs232,
                   BarText});
    // The --address shown without brackets in the usage line is enforced by BarSettings, not by
    // this list, which cannot mark an option as required.
    out.push_back(
        {"bar-settings",
         "bar-settings --com N|--device PATH --address N [options]",
         "send a bar screen's settings",
         "Sends the settings frame of the bar screen at --address. RS232 lines only.\n"
         "  --value1 N, --value2 N   the display's values (default 0)\n"
         "  --choice 0|1         (default 0)\n"
         "  --level 0..7         (default 0)\n"
         "  --switch 0|1         (default 0)\n",
         {{"address", true}, {"value1", true}, {"value2", true}, {"choice", true}, {"level", true}, {"switch", true}},
         kRs232,
         BarSettings});
}

}  // namespace tavexcli
