#include "protocol/reply_judgement.h"
#include "transport/net_exchange.h"

namespace tavex {

bool ReceiveStreamReply(platform::SocketHandle socket, NetReplyBuffer& reply, int timeoutMs) {
    const std::int64_t deadline = platform::monotonic_ms() + timeoutMs;
    std::size_t got = 0;
    while (got < reply.size()) {
        const std::int64_t left = deadline - platform::monotonic_ms();
        if (left < 0 && got == 0) return false;
        const auto received = platform::receive_bytes(socket, reply.data() + got, reply.size() - got,
                                                      left < 0 ? 0 : static_cast<int>(left));
        if (received.status != platform::ReceiveStatus::Data) break;
        got += received.bytes;
        const auto expected = ExpectedReplyLength(std::span(reply.data(), got));
        if (expected && got >= *expected) break;
    }
    return got > 0;
}

}  // namespace tavex
