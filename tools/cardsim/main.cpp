// SPDX-License-Identifier: Apache-2.0
// tavex-cardsim: a virtual controller card for developing and testing without hardware.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "cardsim/card.h"
#include "cardsim/event_log.h"
#include "cardsim/lines/card_connection.h"
#include "cardsim/lines/event_loop.h"
#include "cardsim/lines/link_faults.h"
#include "cardsim/lines/net_listener.h"
#include "cardsim/lines/serial_line.h"
#include "cardsim/options.h"
#include "protocol/rs485_frame.h"
#include "cardsim/packet_capture.h"
#include "cardsim/panel/panel_output.h"

namespace {

// Builds the simulator from its options, runs the event loop until a signal stops it, and then
// shuts down. Capture, card, link faults and panel are set up before the lines, because channels
// look up the capture and the faults when they are built. SIGINT and SIGTERM just put a byte into
// this pipe, which the loop watches, so the shutdown itself runs as ordinary code. A start-up
// failure leaves main through Fail with an exit code.
int g_signalPipe[2] = {-1, -1};

// A signal handler may call write but not most library functions. The pipe is non-blocking, so a
// full one cannot hang the handler.
void OnSignal(int signal) {
    const unsigned char s = static_cast<unsigned char>(signal);
    const ssize_t ignored = write(g_signalPipe[1], &s, 1);
    (void)ignored;
}

int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "tavex-cardsim: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cardsim;
    Options options;
    bool help = false;
    std::string error;
    if (!ParseOptions(argc, argv, options, help, error)) {
        std::fprintf(stderr, "tavex-cardsim: %s\n\n%s", error.c_str(), UsageText());
        return kExitUsage;
    }
    if (help) {
        std::fputs(UsageText(), stdout);
        return kExitOk;
    }

    // The pipe has to exist before the handlers that write to it. O_NONBLOCK also lets the read
    // loop below end once the pipe is empty.
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return Fail("cannot create the signal pipe", kExitStartFailed);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Writing to a connection the peer has closed then returns an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    EventLog log;
    if (!log.Open(options.eventsPath, options.logPath, error)) return Fail(error, kExitStartFailed);

    // Declared ahead of the lines so that it is destroyed after them; their writers keep a pointer
    // to it.
    PacketCapture capture(options.address, options.udpPort, options.tcpPort);
    if (!options.pcapPath.empty()) {
        if (!capture.Open(options.pcapPath, error)) return Fail(error, kExitStartFailed);
        SetActiveCapture(&capture);
    }

    DecodeOptions decode;
    decode.ownAddress = tavex::ParseRs485Address(options.rs485Address);
    decode.anyAddress = options.anyAddress;
    Card card(decode, options.reply, options.statePath, log);
    card.SaveState();

    InstallLinkFaults(options.faults, log);
    std::unique_ptr<panel::PanelOutput> panelOutput;
    if (options.panel.wanted()) {
        panelOutput = std::make_unique<panel::PanelOutput>(options.panel);
        std::string warning;
        if (!panelOutput->Start(warning, error)) return Fail(error, kExitStartFailed);
        if (!warning.empty()) std::fprintf(stderr, "tavex-cardsim: %s\n", warning.c_str());
        // The callback refers to panelOutput itself, so no frame may reach the card once that is
        // gone. The lines are declared later and therefore go first.
        card.SetObserver(
            [&](const Decoded* d, const CardState& s, const std::string& line) { panelOutput->Observe(d, s, line); });
        panelOutput->Refresh(card.State());
        if (!options.panel.http.empty()) {
            Json page = Json::object();
            page["event"] = "panel page";
            page["url"] = panelOutput->PageAddress();
            log.Status(page, "panel page at " + panelOutput->PageAddress());
        }
    }

    EventLoop loop;
    loop.Watch(g_signalPipe[0], POLLIN, [&](short) {
        unsigned char s = 0;
        // Empties the pipe until read fails. The signal number is not used: both signals stop the
        // loop alike.
        while (read(g_signalPipe[0], &s, 1) == 1) {
        }
        loop.Stop();
    });

    // These hold references to the loop and the card, so they are declared after both and an early
    // return destroys them first.
    std::unique_ptr<NetListener> listener;
    std::unique_ptr<SerialLine> serial;
    std::unique_ptr<CardConnection> connection;
    int exitCode = kExitStartFailed;
    if (options.listen) {
        listener = std::make_unique<NetListener>(loop, card, log, options);
        if (!listener->Start(error, exitCode)) return Fail(error, exitCode);
    }
    if (options.serial) {
        serial = std::make_unique<SerialLine>(loop, card, log, options);
        if (!serial->Start(error, exitCode)) return Fail(error, exitCode);
    }
    if (!options.connect.empty()) {
        connection = std::make_unique<CardConnection>(loop, card, log, options);
        if (!connection->Start(error, exitCode)) return Fail(error, exitCode);
    }

    // Reported once every requested line has started, so a script can wait for this event before
    // it connects.
    Json ready = Json::object();
    ready["event"] = "ready";
    ready["pid"] = static_cast<long>(getpid());
    ready["reply"] = options.replyText;
    log.Status(ready, "ready (pid " + std::to_string(getpid()) + ", reply " + options.replyText + ")");

    if (!loop.Run()) return Fail("the event loop failed", kExitStartFailed);

    // The lines go before the last save, so the saved state and the counts below include every
    // frame they delivered.
    connection.reset();
    serial.reset();
    listener.reset();
    card.SaveState();
    Json stopped = Json::object();
    stopped["event"] = "shutdown";
    stopped["frames_accepted"] = card.State().framesAccepted;
    stopped["frames_rejected"] = card.State().framesRejected;
    log.Status(stopped, "stopped after " + std::to_string(card.State().framesAccepted) + " frame(s) accepted, " +
                            std::to_string(card.State().framesRejected) + " rejected");
    return kExitOk;
}
