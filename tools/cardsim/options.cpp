// SPDX-License-Identifier: Apache-2.0
#include "cardsim/options.h"

#include <arpa/inet.h>

#include <cstdlib>

namespace cardsim {
namespace {

bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    port = std::atoi(text.c_str());
    return port >= 1 && port <= 65535;
}

bool ParseNumber(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

bool IsIpv4(const std::string& text) {
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

}  // namespace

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

bool ParseOptions(int argc, char** argv, Options& o, bool& help, std::string& error) {
    help = false;
    bool anyLine = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            help = true;
            return true;
        } else if (arg == "--listen") {
            o.listen = anyLine = true;
        } else if (arg == "--address") {
            if (!value(o.address)) return false;
            if (!IsIpv4(o.address)) {
                error = "--address " + o.address + " is not an IPv4 address";
                return false;
            }
        } else if (arg == "--udp-port" || arg == "--tcp-port") {
            if (!value(v)) return false;
            if (!ParsePort(v, arg == "--udp-port" ? o.udpPort : o.tcpPort)) {
                error = arg + " " + v + " is not a port number";
                return false;
            }
        } else if (arg == "--connect") {
            if (!value(o.connect)) return false;
            // Several servers, as a card with a backup host: the next one when a connection drops.
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = o.connect.find(',', start);
                const std::string server = o.connect.substr(start, comma - start);
                const std::size_t colon = server.rfind(':');
                int port = 0;
                if (colon == std::string::npos || !IsIpv4(server.substr(0, colon)) ||
                    !ParsePort(server.substr(colon + 1), port)) {
                    error = "--connect " + o.connect + " is not IPv4:PORT[,IPv4:PORT...]";
                    return false;
                }
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            anyLine = true;
        } else if (arg == "--serial") {
            o.serial = anyLine = true;
        } else if (arg == "--link") {
            if (!value(o.link)) return false;
        } else if (arg == "--rs485-address") {
            if (!value(o.rs485Address)) return false;
        } else if (arg == "--any-address") {
            o.anyAddress = true;
        } else if (arg == "--reply") {
            if (!value(o.replyText)) return false;
        } else if (arg == "--no-greeting") {
            o.greet = false;
        } else if (arg == "--idle-ms") {
            if (!value(v)) return false;
            if (!ParseNumber(v, 1, 600000, o.idleMs)) {
                error = "--idle-ms " + v + " is not a number of milliseconds (1 to 600000)";
                return false;
            }
        } else if (IsLinkFaultOption(arg)) {
            if (!value(v) || !ParseLinkFaultOption(arg, v, o.faults, error)) return false;
        } else if (arg == "--events") {
            if (!value(o.eventsPath)) return false;
        } else if (arg == "--log") {
            if (!value(o.logPath)) return false;
        } else if (arg == "--state") {
            if (!value(o.statePath)) return false;
        } else if (arg == "--pcap") {
            if (!value(o.pcapPath)) return false;
        } else if (const int taken = panel::ParsePanelOption(argc, argv, i, o.panel, error); taken != 0) {
            if (taken < 0) return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (!ParseReplyPolicies(o.replyText, o.reply, error)) return false;
    if (!o.link.empty() && !o.serial) {
        error = "--link needs --serial";
        return false;
    }
    if (!anyLine) o.listen = true;
    return true;
}

}  // namespace cardsim
