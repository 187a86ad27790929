// SPDX-License-Identifier: Apache-2.0
#include "transport/net_send.h"

#include "core/settings.h"
#include "protocol/reply_judgement.h"
#include "protocol/send_result.h"
#include "transport/ipv4_text.h"
#include "transport/net_exchange.h"
#include "transport/trace.h"

namespace tavex {

platform::Socket OpenConfiguredSocket(bool tcp) {
    platform::Socket socket = tcp ? platform::open_tcp_socket() : platform::open_udp_socket();
    if (socket.valid()) platform::set_socket_timeouts(socket.get(), SendTimeOut(), ReceiveTimeOut());
    return socket;
}

namespace {

int TraceLine(int netMode) {
    return netMode == kNetModeViaServer   ? TAVEX_LINE_SERVER
           : netMode == kNetModeTcpClient ? TAVEX_LINE_TCP
                                          : TAVEX_LINE_UDP;
}

// "192.168.0.231:8800"; only built while a trace is on.
std::string TracePeer(std::string_view ip, int netMode) {
    if (!trace::On()) return {};
    const char* port = netMode == kNetModeViaServer   ? " (its connection to our server)"
                       : netMode == kNetModeTcpClient ? ":8900"
                                                      : ":8800";
    return std::string(ip) + port;
}

int RunAttempts(std::string_view ip, int netMode, FrameSpan frames, trace::TraceCall& call);

}  // namespace

int SendFramesNet(std::string_view ip, int netMode, FrameSpan frames) {
    trace::TraceCall call(TraceLine(netMode), TracePeer(ip, netMode));
    return call.Finished(RunAttempts(ip, netMode, frames, call));
}

namespace {

int RunAttempts(std::string_view ip, int netMode, FrameSpan frames, trace::TraceCall& call) {
    int result = SendResult::Failed;
    platform::SocketLibrary socketLibrary;
    if (!socketLibrary.started()) return result;

    std::unique_ptr<NetExchange> exchange;
    if (netMode == kNetModeViaServer) {
        exchange = MakeViaServerExchange(ip);
    } else {
        // A text that is not an IPv4 address names no card: nothing is sent.
        const auto address = ParseDottedIpv4(ip);
        if (!address) {
            trace::Note("not an IPv4 address: nothing sent");
            return result;
        }
        exchange = netMode == kNetModeTcpClient ? MakeTcpClientExchange(*address) : MakeUdpExchange(*address);
    }
    if (!exchange) {
        trace::Note("no socket could be opened: nothing sent");
        return result;
    }

    NetReplyBuffer reply;
    for (int attempt = 0; attempt < SendTimes(); ++attempt) {
        reply.fill(0);
        call.Attempt(attempt + 1);
        const ExchangeOutcome outcome = exchange->Run(frames, reply);
        if (outcome == ExchangeOutcome::EndLoop) break;
        if (outcome == ExchangeOutcome::NoReply) {
            call.TimedOut(ReceiveTimeOut());
            result = SendResult::NoReply;
            continue;
        }
        if (outcome == ExchangeOutcome::NextAttempt) continue;
        const NetVerdict verdict = JudgeNetReply(reply, result);
        if (verdict.stop) {
            result = verdict.result;
            break;
        }
    }
    return result;
}

}  // namespace

}  // namespace tavex
