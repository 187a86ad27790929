// SPDX-License-Identifier: Apache-2.0
// One way of reaching a card over the network (UDP, TCP client, the card's own
// connection to our server). SendFramesNet owns the attempt loop and the judgement;
// a way only runs one exchange per attempt.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "protocol/frame_record.h"
#include "transport/net_send.h"

namespace tavex {

using NetReplyBuffer = std::array<std::uint8_t, kNetReplyBuffer>;

enum class ExchangeOutcome {
    EndLoop,      // stop attempting; the result stays as it is
    NoReply,      // the receive failed or timed out: result 2, next attempt
    Judge,        // the reply buffer holds an answer to judge
    NextAttempt,  // nothing to judge; next attempt with the result unchanged
};

class NetExchange {
public:
    virtual ~NetExchange() = default;
    virtual ExchangeOutcome Run(FrameSpan frames, NetReplyBuffer& reply) = 0;
};

// Each returns nullptr when its socket cannot be created.
std::unique_ptr<NetExchange> MakeUdpExchange(std::uint32_t cardAddress);
std::unique_ptr<NetExchange> MakeTcpClientExchange(std::uint32_t cardAddress);
std::unique_ptr<NetExchange> MakeViaServerExchange(std::string_view cardIp);

// Reads a reply from a stream socket: waits up to timeoutMs for its first bytes, then
// reads on while the reply announces more bytes than have come (replies may arrive in
// pieces). false when nothing came.
bool ReceiveStreamReply(platform::SocketHandle socket, NetReplyBuffer& reply, int timeoutMs);

// Bound of a TCP connect: both time-outs together, so a slow card gets as long as it
// would to answer.
int TcpConnectTimeOut(int sendTimeOut, int receiveTimeOut);

// The call's own socket with the settings' time-outs applied; invalid when none could be
// opened.
platform::Socket OpenConfiguredSocket(bool tcp);

}  // namespace tavex
