// SPDX-License-Identifier: Apache-2.0
// How the command reaches the card, chosen like the library's exports: the card's IP
// over UDP, TCP or the connection the card opens to our server, or a serial port
// (RS232, or RS485 with the card's address); plus the time-out and attempt settings.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "arguments.h"

namespace tavexcli {

enum class LineKind { Udp, Tcp, Server, Rs232, Rs485 };

// Lines a subcommand offers.
enum LineSet : unsigned {
    kNetwork = 1u << 0,
    kRs232 = 1u << 1,
    kRs485 = 1u << 2,
    kSerial = kRs232 | kRs485,
    kEveryLine = kNetwork | kSerial,
    // The card server alone: --server PORT and no card (commands about every card on it).
    kCardServer = 1u << 3,
};

struct Line {
    LineKind kind = LineKind::Udp;
    std::string ip;   // network lines; empty on the card server alone
    int netMode = 1;  // the exports' net mode: 1 UDP, 2 TCP, 3 server connection
    int serverPort = 0;
    int waitMs = 10000;  // how long the server waits for the card to connect
    int cardCount = 0;   // the card server alone: stop waiting once this many connected
    int comPort = 1;     // serial lines: "COM<n>"
    std::string device;  // what COM<n> stands for, when given
    int baudRate = 9600;
    std::string rs485Address = "1";
    int lineType = 1;  // the exports' line type: 2 RS485, 1 RS232
    // Settings the command line gives (--timeout, --retries, --local); unset ones keep
    // the library's values.
    int timeoutMs = -1;
    int retries = -1;
    std::string localIp;  // dotted; empty without --local
    int localPort = -1;

    bool network() const { return kind == LineKind::Udp || kind == LineKind::Tcp || kind == LineKind::Server; }
    // "udp 192.168.0.231", "server 8901 192.168.0.231", "rs485 1 COM2 /dev/ttyUSB0 9600", ...
    std::string Describe() const;
};

// The options every subcommand takes for the line and the settings.
const std::vector<OptionSpec>& LineOptionSpecs();
const char* LineOptionsHelp();

// The line cannot be used although the arguments are right: a host name the resolver
// cannot answer for now. The command ends with 1, nothing sent.
struct LineFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the line options and settings, resolving host names to IPv4 addresses; refuses
// a line the subcommand does not offer.
Line SelectLine(const Arguments& args, const std::string& subcommand, unsigned offered);

// Applies the settings, maps the serial device, and for the server line opens the server
// and waits for the card (on the server alone: for --count cards, or the whole wait
// without it). Returns 0, or the library's failure result 1 (with `message` set) when the
// server cannot listen on its port or the cards did not connect in time.
int PrepareLine(const Line& line, std::string& message);

}  // namespace tavexcli
