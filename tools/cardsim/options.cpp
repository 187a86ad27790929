// SPDX-License-Identifier: Apache-2.0
#include "cardsim/options.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <functional>

#include "command_line.h"

namespace cardsim {
namespace {

// Turns the command line into Options, checking values as they are read. Small checks such as this
// one serve the Take callbacks, which return a reason for refusal or an empty string; Reader
// registers them with CLI11 and turns a reason into a ValidationError. ParseOptions declares the
// options, runs the parser, and then makes the checks that need the complete line, such as
// leftover words and --link without --serial. Reader and ParseOptions share one error string, so a
// callback's own reason wins over the library's wording.
bool Whole(const std::string& text, int low, int high, int& value) {
    // Nine digits always fit a 32-bit int, so atoi cannot overflow; the digit test also refuses
    // signs and spaces.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // Stored before the range test: "70000" for a port returns false but still leaves 70000 in
    // value, so callers must go by the result.
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

// inet_pton takes four dotted decimal numbers and nothing else, so host names are refused.
bool IsIpv4(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// Several servers, as a card with a backup host: the next one when a connection drops.
bool IsServerList(const std::string& text) {
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // For the last server comma is npos; the count is then huge and substr stops at the end of
        // the text. A trailing comma leaves an empty server, which has no colon and fails below.
        const std::string server = text.substr(start, comma - start);
        const std::size_t colon = server.rfind(':');
        int port = 0;
        if (colon == std::string::npos || !IsIpv4(server.substr(0, colon)) ||
            !Whole(server.substr(colon + 1), 1, 65535, port)) {
            return false;
        }
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// Read by the panel's and the link's own parsers, value by value.
const char* const kPanelOptions[] = {"--panel",      "--colour", "--panel-scale", "--panel-png",
                                     "--panel-json", "--http",   "--panel-font"};
// ParseOptions registers each name listed here with the same callback, so a new fault option needs
// an entry here as well as support in ParseLinkFaultOption.
const char* const kLinkFaultOptions[] = {"--drop", "--delay", "--duplicate", "--reorder", "--corrupt", "--seed"};

// An option whose value `take` checks and keeps; it returns why not, or "".
using Take = std::function<std::string(const std::string&)>;

// Connects Take callbacks to CLI11. The registered callbacks keep a pointer to this object, so it
// has to live until parsing has finished.
class Reader {
public:
    explicit Reader(CLI::App& app, std::string& error) : app_(app), error_(error) {}

    void Value(const std::string& name, Take take) {
        // The callback runs during parse, long after Value has returned, so it holds copies of
        // name and take.
        app_.add_option_function<std::string>(name, [this, name, take](const std::string& value) {
            const std::string why = take(value);
            if (why.empty()) return;
            // Kept before the throw because ParseOptions prefers this text to one made from the
            // exception.
            error_ = why;
            throw CLI::ValidationError(name, why);
        });
    }
    // Accepts any text; a value with rules of its own, such as --reply, is checked after parsing.
    // The target is held by reference and must outlive the parse.
    void Text(const std::string& name, std::string& out) {
        Value(name, [&out](const std::string& v) {
            out = v;
            return std::string();
        });
    }

private:
    CLI::App& app_;
    std::string& error_;
};

}  // namespace

// The defaults and limits in this text are written by hand, so a change to Options or to a check
// below has to be repeated here.
const char* UsageText() {
    return "usage: tavex-cardsim [options]\n"
           "A virtual controller card: receives the library's frames, shows what they say,\n"
           "answers them, and keeps what a card would keep.\n"
           "\n"
           "Lines (several may be combined; --listen is the default when none is named):\n"
           "  --listen               UDP port 8800 and TCP port 8900 on --address\n"
           "  --address IP           card address (default 127.0.0.2)\n"
           "  --udp-port N, --tcp-port N   other ports than 8800 / 8900\n"
           "  --connect HOST:PORT    open a connection to a host's card server, as a card does\n"
           "                         (from --address), answer its greeting, serve frames on it;\n"
           "                         HOST:PORT,HOST:PORT... names backup servers, tried in turn\n"
           "                         whenever the connection drops or cannot be made\n"
           "  --serial               open a pseudo-terminal and print its device path\n"
           "  --link PATH            with --serial: also make PATH a symbolic link to it\n"
           "  --rs485-address TEXT   this card's RS485 address, \"5\" or \"1_2_3_4_5_6_7_8\" (default 1)\n"
           "  --any-address          answer RS485 frames for every address\n"
           "\n"
           "Behaviour:\n"
           "  --reply P[,P...]       accept (default), refuse2, refuse3, silent, late:MS, garbage,\n"
           "                         pieces[:MS]; a list applies to the frames in turn, the last\n"
           "                         entry then stays in force\n"
           "  --no-greeting          do not speak first on accepted TCP connections\n"
           "  --idle-ms N            give up a partial frame after N ms of silence (default 300)\n"
           "\n"
           "A link that misbehaves (what the card receives and sends, on every line; a unit is a\n"
           "datagram on UDP, one whole frame or reply on TCP, the server connection and serial):\n"
           "  --drop P               lose a unit with probability P (0.2 or 20%)\n"
           "  --delay MS[:JITTER]    hold each unit MS ms, +- JITTER, in each direction\n"
           "  --duplicate P          deliver a unit twice\n"
           "  --reorder P            hold a unit back until the next one has passed (at most 1 s)\n"
           "  --corrupt P            flip one bit of a unit\n"
           "  --seed N               the same N gives the same faults (default 1)\n"
           "\n"
           "Output:\n"
           "  --events FILE          one JSON line per event (default: standard output)\n"
           "  --log FILE             one readable line per event\n"
           "  --state FILE           the card's state as JSON, rewritten after every frame\n"
           "  --pcap FILE            a packet capture (libpcap) of what the card receives and\n"
           "                         sends; a serial line appears as TCP to port 4850\n"
           "\n"
           "Panel (the picture of what the display shows; see the README for its rules):\n"
           "  --panel WxH            panel size in LEDs (default 192x64)\n"
           "  --colour C             single (red, the default), double (red and green) or full\n"
           "  --panel-png FILE       the panel as a PNG, rewritten after every change\n"
           "  --panel-scale N        image pixels per LED (default 4; 1: the LEDs alone)\n"
           "  --panel-json FILE      what the panel shows as JSON, rewritten with the PNG\n"
           "  --http ADDR:PORT       a live page of the panel, the commands and the values\n"
           "  --panel-font FILE      unifont .hex file (default: Debian's unifont package)\n"
           "\n"
           "Exit codes: 0 stopped by SIGINT/SIGTERM, 2 bad options, 3 address or port in use,\n"
           "4 another start-up failure.\n";
}

// When help is asked for, this returns true before the final checks, so the caller must test help
// before it uses the options.
bool ParseOptions(int argc, char** argv, Options& o, bool& help, std::string& error) {
    help = false;
    CLI::App app{"", "tavex-cardsim"};
    app.set_help_flag("-h,--help");
    // Unknown words are collected instead of thrown, and LeftOverOf turns them into the error
    // after parsing.
    app.allow_extras();
    // As before CLI11: an option given again replaces its value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // CLI11 copies the option defaults when an option is added, so the policy above has to be set
    // before the first one.
    Reader read(app, error);

    app.add_flag("--listen", o.listen);
    read.Value("--address", [&](const std::string& v) {
        o.address = v;
        return IsIpv4(v) ? "" : "--address " + v + " is not an IPv4 address";
    });
    const std::pair<const char*, int*> ports[] = {{"--udp-port", &o.udpPort}, {"--tcp-port", &o.tcpPort}};
    for (const auto& [option, port] : ports) {
        // The init-captures copy the name and the pointer; C++17 does not let a lambda capture
        // structured bindings directly. The pointer leads into o, which outlives the parse.
        read.Value(option, [name = std::string(option), port = port](const std::string& v) {
            return Whole(v, 1, 65535, *port) ? "" : name + " " + v + " is not a port number";
        });
    }
    read.Value("--connect", [&](const std::string& v) {
        o.connect = v;
        return IsServerList(v) ? "" : "--connect " + v + " is not IPv4:PORT[,IPv4:PORT...]";
    });
    app.add_flag("--serial", o.serial);
    read.Text("--link", o.link);
    read.Text("--rs485-address", o.rs485Address);
    app.add_flag("--any-address", o.anyAddress);
    read.Text("--reply", o.replyText);
    // The option is a negative one, so a callback clears the field, which starts as true.
    app.add_flag_callback("--no-greeting", [&] { o.greet = false; });
    read.Value("--idle-ms", [&](const std::string& v) {
        return Whole(v, 1, 600000, o.idleMs) ? "" : "--idle-ms " + v + " is not a number of milliseconds (1 to 600000)";
    });
    for (const char* name : kLinkFaultOptions) {
        // The name is copied into the lambda because the loop variable is gone by the time the
        // parser calls it.
        read.Value(name, [&, name = std::string(name)](const std::string& v) {
            std::string why;
            return ParseLinkFaultOption(name, v, o.faults, why) ? "" : why;
        });
    }
    read.Text("--events", o.eventsPath);
    read.Text("--log", o.logPath);
    read.Text("--state", o.statePath);
    read.Text("--pcap", o.pcapPath);
    for (const char* name : kPanelOptions) {
        read.Value(name, [&, name = std::string(name)](const std::string& v) {
            std::string option = name, value = v, why;
            // ParsePanelOption reads an argv-style array, so one is built for each value: "--panel
            // 192x64" becomes {nullptr, "--panel", "192x64"} with at = 1 on the option. The
            // strings are copies because the array needs writable characters. A negative result
            // means refusal.
            char* words[] = {nullptr, option.data(), value.data()};
            int at = 1;
            return panel::ParsePanelOption(3, words, at, o.panel, why) < 0 ? why : "";
        });
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler has to come first or help would be
        // reported as an error.
        help = true;
        return true;
    } catch (const CLI::ParseError& e) {
        if (error.empty()) error = tavextools::RefusalOf(e);
        return false;
    }
    error = tavextools::LeftOverOf(app);
    if (!error.empty()) return false;
    // Runs on the default text too, so o.reply is filled even when --reply is not given.
    if (!ParseReplyPolicies(o.replyText, o.reply, error)) return false;
    // Checked after parsing because the two options may come in either order.
    if (!o.link.empty() && !o.serial) {
        error = "--link needs --serial";
        return false;
    }
    // --listen is the line when no other is named.
    if (!o.serial && o.connect.empty()) o.listen = true;
    return true;
}

}  // namespace cardsim
