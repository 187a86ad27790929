// SPDX-License-Identifier: Apache-2.0
#include "line_selection.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "failure_report.h"
#include "ipv4_address.h"
#include "server_card_list.h"
#include "tavex.h"

namespace tavexcli {
namespace {

// "5" or eight numbers joined by "_", each 0..255.
bool IsRs485Address(const std::string& text) {
    // One pass handles one part between underscores. "5" gives one part and passes,
    // "1_2_3_4_5_6_7_8" gives eight and passes, "1_2" gives two and is refused after the loop.
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('_', start);
        const std::string part = text.substr(start, end - start);
        // The emptiness, length and digit checks must stay ahead of std::stoi, which throws on
        // text without digits and on numbers too large for an int. With three digits at most,
        // "255" and "007" pass and "256" does not. A trailing or doubled underscore leaves an
        // empty part and is refused here.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255) {
            return false;
        }
        ++parts;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts == 1 || parts == 8;
}

const char* LineName(LineKind kind) {
    // Having no default label lets a compiler warn when a new LineKind has no name here; the "?"
    // covers only a value outside the enumerators.
    switch (kind) {
        case LineKind::Udp:
            return "udp";
        case LineKind::Tcp:
            return "tcp";
        case LineKind::Server:
            return "server";
        case LineKind::Rs232:
            return "rs232";
        case LineKind::Rs485:
            return "rs485";
    }
    return "?";
}

// The command's own bounds on its settings and waits (not the card's: the library takes
// any value).
constexpr int kMaxWaitMs = 3600000;
constexpr int kMaxCardCount = 1000000;
// Zero and negative time-outs lie outside this range, so -1 stays free to mean that --timeout was
// not given.
constexpr int kMinTimeoutMs = 10;
constexpr int kMaxTimeoutMs = 600000;
constexpr int kMaxRetries = 100;
constexpr int kMaxComPort = 255;
constexpr int kMaxBaudRate = 4000000;

// The dotted address of `option`'s value, a dotted address or a host name.
std::string AddressOf(const std::string& option, const std::string& text) {
    // Later code passes the result on as a dotted address and compares it with the server's card
    // list, so a host name must not get past this point unresolved.
    const tavextools::ResolvedIpv4 r = tavextools::ResolveIpv4(text);
    if (!r.ip.empty()) return r.ip;
    const std::string why = r.lookedUp
                                ? "--" + option + " " + text + ": no IPv4 address for this host name (" + r.error + ")"
                                : "--" + option + " " + text + " is not an IPv4 address";
    // A temporary resolver failure may clear up by itself, so it becomes LineFailure (exit status
    // 1) and not the status for bad arguments. A script can then tell a retry from a mistake in
    // its command line.
    if (r.temporary) throw LineFailure(why);
    throw UsageError(why);
}

// Shared by the three ways through SelectLine. An option that is not given leaves its field at -1
// or empty, which PrepareLine reads as "leave the library's setting alone".
void SelectSettings(const Arguments& args, Line& line) {
    line.timeoutMs = args.Int("timeout", -1, kMinTimeoutMs, kMaxTimeoutMs);
    line.retries = args.Int("retries", -1, 0, kMaxRetries);
    if (!args.Has("local")) return;
    const std::string local = args.Text("local", "");
    const std::size_t colon = local.find(':');
    line.localIp = AddressOf("local", local.substr(0, colon));
    line.localPort = colon == std::string::npos
                         ? TAVEX_DEFAULT_LOCAL_PORT
                         : ParseInt(local.substr(colon + 1), RangeOf("BindNetworkCard", "port"), "--local port");
}

}  // namespace

std::string Line::Describe() const {
    std::string text = LineName(kind);
    if (kind == LineKind::Server) text += " " + std::to_string(serverPort);
    // The address is empty only for the card server alone, which then reads "server 8901" without
    // a trailing space.
    if (network()) return ip.empty() ? text : text + " " + ip;
    if (kind == LineKind::Rs485) text += " " + rs485Address;
    text += " COM" + std::to_string(comPort);
    if (!device.empty()) text += " " + device;
    return text + " " + std::to_string(baudRate);
}

const std::vector<OptionSpec>& LineOptionSpecs() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The flag says whether the option takes a value; an option used in SelectLine or
    // SelectSettings has to be listed here or by the subcommand.
    static const std::vector<OptionSpec> specs = {
        {"ip", true},      {"udp", false},   {"tcp", false},  {"server", true}, {"wait", true},
        {"com", true},     {"device", true}, {"baud", true},  {"rs485", true},  {"timeout", true},
        {"retries", true}, {"local", true},  {"json", false}, {"quiet", false},
    };
    return specs;
}

const char* LineOptionsHelp() {
    // The defaults quoted here are plain text: the 10000 ms wait and the baud rate of 9600 are set
    // again in SelectLine, and both places have to change together.
    return "Line (one of --ip or --com/--device):\n"
           "  --ip ADDR            the card's IPv4 address or host name, over UDP to port 8800\n"
           "                       (--udp, the default)\n"
           "  --tcp                over a TCP connection to the card's port 8900\n"
           "  --server PORT        open the card server on PORT, wait for the card at ADDR to\n"
           "                       connect (--wait MS, default 10000), send over its connection\n"
           "  --com N              serial port COM<N> (Linux: /dev/ttyS<N-1> unless --device)\n"
           "  --device PATH        the serial device, e.g. /dev/ttyUSB0 (as COM<N>, default COM1)\n"
           "  --baud RATE          line speed (default 9600)\n"
           "  --rs485 ADDR         RS485 line to the card at ADDR (\"5\" or \"1_2_3_4_5_6_7_8\");\n"
           "                       RS232 without it\n"
           "Settings:\n"
           "  --timeout MS         send and receive time-out (library default 100)\n"
           "  --retries N          re-sends after the first attempt (default 0)\n"
           "  --local ADDR[:PORT]  local address and port of UDP sends (default any, 8801; port 0\n"
           "                       lets the system choose one for this call)\n"
           "Output:\n"
           "  --json               print the outcome as one JSON object on standard output\n"
           "  --quiet              no progress bar on standard error\n"
           "  -h, --help           this help\n";
}

Line SelectLine(const Arguments& args, const std::string& subcommand, unsigned offered) {
    Line line;
    // An equality test, not a mask: this branch serves subcommands that offer the card server and
    // nothing else. It leaves line.ip empty, which Describe and PrepareLine take as the sign that
    // no single card is meant.
    if (offered == kCardServer) {
        for (const char* o : {"ip", "udp", "tcp", "com", "device", "baud", "rs485"}) {
            if (args.Has(o))
                throw UsageError(std::string("--") + o + " names one card; " + subcommand +
                                 " is about every card on the server");
        }
        if (!args.Has("server")) throw UsageError("no server: give --server PORT");
        line.kind = LineKind::Server;
        line.netMode = 3;
        line.serverPort = args.Int("server", 0, RangeOf("OpenServer", "port"));
        line.waitMs = args.Int("wait", 10000, 0, kMaxWaitMs);
        // The default 0 lies below the accepted range 1..kMaxCardCount, so it can only mean that
        // --count was not given; PrepareLine then waits out the full time.
        line.cardCount = args.Int("count", 0, 1, kMaxCardCount);
        SelectSettings(args, line);
        return line;
    }
    const bool network = args.Has("ip");
    const bool serial = args.Has("com") || args.Has("device");
    if (network && serial) throw UsageError("--ip and --com/--device name two lines; give one");
    if (!network && !serial) throw UsageError("no line: give --ip ADDR or --com N / --device PATH");
    if (network) {
        for (const char* o : {"baud", "rs485"}) {
            if (args.Has(o)) throw UsageError(std::string("--") + o + " is for serial lines");
        }
        // Zero ways is valid and leaves the Line defaults, UDP with net mode 1. Only two or more
        // contradict each other.
        const int ways = int(args.Has("udp")) + int(args.Has("tcp")) + int(args.Has("server"));
        if (ways > 1) throw UsageError("give one of --udp, --tcp, --server");
        if (args.Has("tcp")) {
            line.kind = LineKind::Tcp;
            line.netMode = 2;
        } else if (args.Has("server")) {
            line.kind = LineKind::Server;
            line.netMode = 3;
            line.serverPort = args.Int("server", 0, RangeOf("OpenServer", "port"));
            line.waitMs = args.Int("wait", 10000, 0, kMaxWaitMs);
        }
        // Checked after the kind is settled, since --wait would otherwise be accepted and have no
        // effect on UDP or TCP.
        if (args.Has("wait") && line.kind != LineKind::Server) throw UsageError("--wait goes with --server");
        if (!(offered & kNetwork)) throw UsageError(subcommand + " is not offered over the network; use --com");
        SelectSettings(args, line);
        // Names are resolved last, once every other argument is known to be right.
        line.ip = AddressOf("ip", args.Text("ip", ""));
        return line;
    }
    for (const char* o : {"udp", "tcp", "server", "wait", "local"}) {
        if (args.Has(o)) throw UsageError(std::string("--") + o + " is for network lines");
    }
    // With --device alone the path still needs a COM number to be mapped to, and COM1 is taken.
    line.comPort = args.Int("com", 1, 1, kMaxComPort);
    line.device = args.Text("device", "");
    // PrepareLine skips the mapping when the path is empty, so without this check --device ""
    // would quietly open whatever the COM number stands for.
    if (args.Has("device") && line.device.empty()) throw UsageError("--device needs a path");
    line.baudRate = args.Int("baud", 9600, 1, kMaxBaudRate);
    SelectSettings(args, line);
    if (args.Has("rs485")) {
        line.kind = LineKind::Rs485;
        line.lineType = 2;
        line.rs485Address = args.Text("rs485", "");
        // Checked before the line is used, so that a malformed address ends as a usage error with
        // nothing sent.
        if (!IsRs485Address(line.rs485Address)) {
            throw UsageError("--rs485 " + line.rs485Address + " is not \"N\" or eight numbers joined by \"_\"");
        }
        if (!(offered & kRs485)) throw UsageError(subcommand + " is not offered on RS485 lines");
    } else {
        line.kind = LineKind::Rs232;
        if (!(offered & kRs232)) {
            // A subcommand that offers the network gets a hint to use --ip; the others are told
            // only that RS232 is not offered.
            throw UsageError(subcommand + (offered & kNetwork ? " is offered only over the network; use --ip"
                                                              : " is not offered on RS232 lines"));
        }
    }
    return line;
}

int PrepareLine(const Line& line, std::string& message) {
    // Zero is a real value for --retries, so the test is >= 0 and only the unset -1 is skipped.
    if (line.timeoutMs >= 0) SetReceiveTimeOut(line.timeoutMs);
    if (line.retries >= 0) SetReSendTimes(line.retries);
    // SelectSettings fills localPort whenever it fills localIp, so the -1 default never reaches
    // this call.
    if (!line.localIp.empty()) BindNetworkCard(line.localIp.c_str(), line.localPort);
    if (!line.network() && !line.device.empty()) MapComPort(line.comPort, line.device.c_str());
    // The other kinds need no waiting here; from this point on everything concerns the card
    // server.
    if (line.kind != LineKind::Server) return TAVEX_RESULT_CONFIRMED;

    if (OpenServer(line.serverPort) != 0) {
        const std::string why = ListenError(line.serverPort);
        message = "the card server cannot listen on port " + std::to_string(line.serverPort) +
                  (why.empty() ? " (another program has it)" : ": " + why);
        return TAVEX_RESULT_FAILED;
    }
    // The library sends over the connection only once the card has connected and been
    // greeted; cards connect on their own schedule, so wait for the list to say so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(line.waitMs);
    const auto wanted = static_cast<std::size_t>(line.cardCount);
    // With an address, only that card counts and cardCount plays no part. Without one, the number
    // of cards decides; a wanted count of 0 never counts as arrived, so the loop runs to the
    // deadline.
    const auto arrived = [&](const std::vector<std::string>& cards) {
        if (!line.ip.empty()) return std::find(cards.begin(), cards.end(), line.ip) != cards.end();
        return wanted != 0 && cards.size() >= wanted;
    };
    // Any number but the list's own returns its number at once.
    int seen = WaitServerCardsChange(-1, 0);
    for (;;) {
        // The change number in `seen` is fetched before the list is read. A card that connects
        // between this read and the wait below has already changed the number, so the wait returns
        // at once; the opposite order could miss it.
        const auto cards = tavextools::ServerCards();
        if (arrived(cards)) return TAVEX_RESULT_CONFIRMED;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The list is checked before the time, so --wait 0 still succeeds when the card is already
        // there. A remainder under one millisecond is cut to 0 and ends the wait.
        if (left.count() <= 0) {
            // On the server alone without --count, the whole wait is the point.
            if (line.ip.empty() && wanted == 0) return TAVEX_RESULT_CONFIRMED;
            message = line.ip.empty() ? std::to_string(cards.size()) + " of " + std::to_string(wanted) + " cards"
                                      : "the card " + line.ip + " did not";
            message += std::string(line.ip.empty() ? " connected" : " connect") + " to the server on port " +
                       std::to_string(line.serverPort) + " within " + std::to_string(line.waitMs) + " ms";
            return TAVEX_RESULT_FAILED;
        }
        // One wait lasts at most a minute, then the list and the deadline are looked at again.
        // With 150000 ms and no change the waits are about 60000, 60000 and 30000 ms.
        seen = WaitServerCardsChange(seen, static_cast<int>(std::min<long long>(left.count(), 60000)));
    }
}

}  // namespace tavexcli
