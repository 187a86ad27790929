// SPDX-License-Identifier: Apache-2.0
#include "transport/net_send.h"

#include "core/settings.h"
#include "protocol/reply_judgement.h"
#include "protocol/send_result.h"
#include "transport/ipv4_text.h"
#include "transport/net_exchange.h"

namespace tavex {

platform::Socket OpenConfiguredSocket(bool tcp) {
    platform::Socket socket = tcp ? platform::open_tcp_socket() : platform::open_udp_socket();
    if (socket.valid()) platform::set_socket_timeouts(socket.get(), SendTimeOut(), ReceiveTimeOut());
    return socket;
}

int SendFramesNet(std::string_view ip, int netMode, FrameSpan frames) {
    int result = SendResult::Failed;
    platform::SocketLibrary socketLibrary;
    if (!socketLibrary.started()) return result;

    std::unique_ptr<NetExchange> exchange;
    if (netMode == kNetModeViaServer) {
        exchange = MakeViaServerExchange(ip);
    } else {
        // A text that is not an IPv4 address names no card: nothing is sent.
        const auto address = ParseDottedIpv4(ip);
        if (!address) return result;
        exchange = netMode == kNetModeTcpClient ? MakeTcpClientExchange(*address)
                                                : MakeUdpExchange(*address);
    }
    if (!exchange) return result;

    NetReplyBuffer reply;
    for (int attempt = 0; attempt < SendTimes(); ++attempt) {
        reply.fill(0);
        const ExchangeOutcome outcome = exchange->Run(frames, reply);
        if (outcome == ExchangeOutcome::EndLoop) break;
        if (outcome == ExchangeOutcome::NoReply) {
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

}  // namespace tavex
