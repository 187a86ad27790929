// SPDX-License-Identifier: Apache-2.0
#include "protocol/reply_assembler.h"
#include "transport/net_exchange.h"
#include "transport/trace.h"

namespace tavex {

bool ReceiveStreamReply(platform::SocketHandle socket, NetReplyBuffer& reply, int timeoutMs) {
    const std::int64_t deadline = platform::monotonic_ms() + timeoutMs;
    ReplyAssembler assembler(reply);
    for (;;) {
        const std::int64_t left = deadline - platform::monotonic_ms();
        if (left < 0 && assembler.Empty()) return false;
        // Past the deadline, only what has already come is taken.
        const auto room = assembler.Room();
        const auto received =
            platform::receive_bytes(socket, room.data(), room.size(), left < 0 ? 0 : static_cast<int>(left));
        if (received.status != platform::ReceiveStatus::Data) break;
        if (assembler.Commit(received.bytes) != ReplyProgress::NeedMore) break;
    }
    if (!assembler.Empty()) trace::Read(assembler.Received().data(), assembler.Received().size());
    return !assembler.Empty();
}

}  // namespace tavex
