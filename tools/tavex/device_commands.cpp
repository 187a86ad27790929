// SPDX-License-Identifier: Apache-2.0
// Play control, pages, brightness, relays and the card's clock.
#include <string>
#include <vector>

#include "subcommand.h"
#include "tavex.h"

namespace tavexcli {
namespace {

// Like the other makers here, it checks the words at once and returns a closure that makes the
// library call, so a wrong word is refused before anything is sent. The [=] copies the Line into
// the closure, which may therefore outlive both parameters.
Send Play(const Arguments& args, const Line& line, bool start) {
    args.ExpectPositionals(0, 0, "");
    if (line.network()) {
        // c_str() is taken inside the closure, from its own copy of the line, so the pointer is
        // valid for the whole call.
        return [=] {
            return start ? StartPlay_Net(line.ip.c_str(), line.netMode) : StopPlay_Net(line.ip.c_str(), line.netMode);
        };
    }
    return [=] {
        const char* a = line.rs485Address.c_str();
        return start ? StartPlay_Com(a, line.lineType, line.comPort, line.baudRate)
                     : StopPlay_Com(a, line.lineType, line.comPort, line.baudRate);
    };
}

Send Page(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "PAGE");
    // Parsed ahead of the choice of line, so network and serial lines accept the same pages. The
    // range is looked up by the library command's name and argument name, and "PAGE" names the
    // word for messages.
    const int page = ParseInt(args.Positionals()[0], CommandRangeOf("PlayShowPage", "page"), "PAGE");
    if (line.network()) return [=] { return PlayShowPage_Net(line.ip.c_str(), line.netMode, page); };
    return
        [=] { return PlayShowPage_Com(line.rs485Address.c_str(), line.lineType, line.comPort, line.baudRate, page); };
}

Send Brightness(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "LEVEL");
    // LEVEL is a required positional while the option byte has the default 0: "brightness 10"
    // gives level 10 and option 0.
    const int level = ParseInt(args.Positionals()[0], CommandRangeOf("SetBright", "level"), "LEVEL");
    const int option = args.Int("option", 0, CommandRangeOf("SetBright", "option"));
    // The option goes ahead of the level. Both are int, so swapping them would still compile.
    if (line.network()) return [=] { return SetBright_Net(line.ip.c_str(), line.netMode, option, level); };
    return [=] {
        return SetBright_Com(line.rs485Address.c_str(), line.lineType, line.comPort, line.baudRate, option, level);
    };
}

// Two forms share this maker, and --delay decides between them: "relay 3 1" switches relay 3 to
// state 1, while "relay --delay 5 3" sets a delay of 5 on relay 3 and takes no STATE.
Send Relay(const Arguments& args, const Line& line) {
    // The form depends on whether the option is present, not on its value, because --delay 0 is a
    // valid request that clears the delay.
    const bool delay = args.Has("delay");
    args.ExpectPositionals(delay ? 1 : 2, delay ? 1 : 2, delay ? "RELAY" : "RELAY and STATE");
    // The relay number is checked against the range of the command that will carry it, RelayDelay
    // or RelaySwitch.
    const int relay =
        ParseInt(args.Positionals()[0],
                 delay ? CommandRangeOf("RelayDelay", "relayNo") : CommandRangeOf("RelaySwitch", "relayNo"), "RELAY");
    // Although this is a reference, [=] copies the string it refers to, so the closures below do
    // not depend on the caller's line.
    const std::string& a = line.rs485Address;
    if (delay) {
        // The default 0 is not reached, since this branch runs with --delay given.
        const int d = args.Int("delay", 0, CommandRangeOf("RelayDelay", "delay"));
        if (line.network()) return [=] { return RelayDelay_Net(line.ip.c_str(), line.netMode, relay, d); };
        return [=] { return RelayDelay_Com(a.c_str(), line.lineType, line.comPort, line.baudRate, relay, d); };
    }
    // Index 1 exists because the form without --delay demanded exactly two positionals above.
    const int state = ParseInt(args.Positionals()[1], CommandRangeOf("RelaySwitch", "state"), "STATE");
    if (line.network()) return [=] { return RelaySwitch_Net(line.ip.c_str(), line.netMode, relay, state); };
    return [=] { return RelaySwitch_Com(a.c_str(), line.lineType, line.comPort, line.baudRate, relay, state); };
}

// Takes no words of its own, and no time is among the arguments handed to the library call.
Send Clock(const Arguments& args, const Line& line) {
    args.ExpectPositionals(0, 0, "");
    if (line.network()) return [=] { return TimeCheck_Net(line.ip.c_str(), line.netMode); };
    return [=] { return TimeCheck_Com(line.rs485Address.c_str(), line.lineType, line.comPort, line.baudRate); };
}

Send DateTime(const Arguments& args, const Line& line) {
    // Built once, at the first call. The entries stand in the order d1 to d10, so that the range
    // at an index belongs to the layout value at the same index.
    static const std::vector<ArgumentRange> kLayoutRanges = {
        CommandRangeOf("SendDateTime", "d1"), CommandRangeOf("SendDateTime", "d2"),
        CommandRangeOf("SendDateTime", "d3"), CommandRangeOf("SendDateTime", "d4"),
        CommandRangeOf("SendDateTime", "d5"), CommandRangeOf("SendDateTime", "d6"),
        CommandRangeOf("SendDateTime", "d7"), CommandRangeOf("SendDateTime", "d8"),
        CommandRangeOf("SendDateTime", "d9"), CommandRangeOf("SendDateTime", "d10")};
    args.ExpectPositionals(0, 0, "");
    const int uid = args.Int("uid", 1, CommandRangeOf("SendDateTime", "uid"));
    const int colourMode = args.Int("colour-mode", 0, CommandRangeOf("SendDateTime", "colourMode"));
    // The default has ten values, matching the ten ranges. The calls below read d[0] to d[9]
    // without a bounds check, so the list must hold ten.
    const auto d = args.IntList("layout", {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}, kLayoutRanges);
    const int head3 = args.Int("head3", 0, CommandRangeOf("SendDateTime", "head3"));
    const int raw = args.Int("raw", 0, CommandRangeOf("SendDateTime", "rawByte"));
    if (line.network()) {
        return [=] {
            // All of these are int, so the compiler would not notice a changed order: uid, colour
            // mode, the ten layout values, head3, raw. The serial call takes the same sequence
            // after its own line arguments.
            return SendDateTime_Net(line.ip.c_str(), line.netMode, uid, colourMode, d[0], d[1], d[2], d[3], d[4], d[5],
                                    d[6], d[7], d[8], d[9], head3, raw);
        };
    }
    return [=] {
        return SendDateTime_Com(line.rs485Address.c_str(), line.lineType, line.comPort, line.baudRate, uid, colourMode,
                                d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], head3, raw);
    };
}

}  // namespace

// The entries are filled by position: name, synopsis, summary, details, options, permitted lines,
// maker. The shell completion reads the details too: an option line must start with two spaces and
// "--", with at least two spaces before its description, or the option is shown without one.
void AddDeviceCommands(std::vector<Subcommand>& out) {
    // play and stop share one maker. The lambda supplies the extra start flag, since a maker
    // stored in the table takes just the arguments and the line.
    out.push_back({"play",
                   "play [line]",
                   "start playing (switch the screen on)",
                   "Starts playing what the card holds. Not offered on RS485 lines.\n",
                   {},
                   kNetwork | kRs232,
                   [](const Arguments& a, const Line& l) { return Play(a, l, true); }});
    out.push_back({"stop",
                   "stop [line]",
                   "stop playing (switch the screen off)",
                   "Stops playing. Not offered on RS485 lines.\n",
                   {},
                   kNetwork | kRs232,
                   [](const Arguments& a, const Line& l) { return Play(a, l, false); }});
    // Page already has the maker's signature, so it is stored directly. kEveryLine also admits
    // RS485, which is why Page passes on the RS485 address.
    out.push_back({"page",
                   "page [line] PAGE",
                   "show a page stored on the card",
                   "Jumps to stored show page PAGE (0..255; cards count from 1).\n",
                   {},
                   kEveryLine,
                   Page});
    out.push_back({"brightness",
                   "brightness [line] [--option N] LEVEL",
                   "set the brightness",
                   "Sets the brightness LEVEL (0..255, hosts start from 6). Not offered on RS485 lines.\n"
                   "  --option N           the byte sent ahead of the level (default 0)\n",
                   {{"option", true}},
                   kNetwork | kRs232,
                   Brightness});
    // The delay option must be listed here, with true for "takes a value", for Relay to find it
    // among the parsed arguments.
    out.push_back({"relay",
                   "relay [line] RELAY STATE | relay [line] --delay D RELAY",
                   "switch a relay or set its delay",
                   "Switches relay RELAY (1..8) to STATE 1 or 2 (the card defines their meaning),\n"
                   "or with --delay sets its delay D (1..16 in the card's unit, 0 clears it).\n",
                   {{"delay", true}},
                   kEveryLine,
                   Relay});
    out.push_back({"clock",
                   "clock [line]",
                   "set the card's clock to this computer's",
                   "Sends this computer's local date and time so that the card's clock agrees.\n",
                   {},
                   kEveryLine,
                   Clock});
    // The five option names must match the ones DateTime asks for. --head3 and --raw share one
    // help line, and the completion gives both its text.
    out.push_back({"datetime",
                   "datetime [line] [options]",
                   "show the card's date and time in an area",
                   "Sends a date-and-time item that the card draws from its own clock.\n"
                   "Not offered on RS485 lines.\n"
                   "  --uid N              material number (default 1)\n"
                   "  --colour-mode N      0 single, 1 double, 2 full colour (default 0)\n"
                   "  --layout D1,...,D10  the ten layout values (default 1,1,1,1,1,1,0,1,1,1)\n"
                   "  --head3 N, --raw N   display values passed to the card (default 0)\n",
                   {{"uid", true}, {"colour-mode", true}, {"layout", true}, {"head3", true}, {"raw", true}},
                   kNetwork | kRs232,
                   DateTime});
}

}  // namespace tavexcli
