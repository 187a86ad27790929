// SPDX-License-Identifier: Apache-2.0
// Replies come from anything that answers on the line or the port. Whatever the bytes and
// however they are cut into reads, assembling must stay inside the buffer, stop at the
// same place as reading byte by byte would (or at the end of the read holding it), and
// leave bytes both judgements can take.
// The first byte chooses the buffer size, the second how the rest is cut into reads.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "protocol/reply_assembler.h"
#include "protocol/reply_judgement.h"

using tavex::ReplyAssembler;
using tavex::ReplyProgress;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t capacity = 1 + data[0];
    const std::size_t cut = 1 + data[1] % 32;
    const std::uint8_t* bytes = data + 2;
    const std::size_t length = size - 2;

    // Byte by byte: where a reader that gets one byte per read stops.
    std::vector<std::uint8_t> single(capacity);
    ReplyAssembler one(single);
    std::size_t stop = 0;
    ReplyProgress last = ReplyProgress::NeedMore;
    while (stop < length && last == ReplyProgress::NeedMore) last = one.Feed({bytes + stop++, 1});

    std::vector<std::uint8_t> chunked(capacity);
    ReplyAssembler many(chunked);
    std::size_t offset = 0;
    ReplyProgress progress = ReplyProgress::NeedMore;
    while (offset < length && progress == ReplyProgress::NeedMore) {
        const std::size_t piece = std::min(cut, length - offset);
        progress = many.Feed({bytes + offset, piece});
        offset += piece;
    }
    if (many.Received().size() > capacity || one.Received().size() > capacity) std::abort();
    if (progress != ReplyProgress::NeedMore) {
        // The chunked reader stops within the read that holds the byte-by-byte stop.
        if (last == ReplyProgress::NeedMore) std::abort();
        if (many.Received().size() < one.Received().size()) std::abort();
        if (many.Received().size() - one.Received().size() >= cut) std::abort();
    }
    if (progress == ReplyProgress::TooLong && many.Received().size() != capacity) std::abort();

    tavex::JudgeComReply(many.Received());
    std::vector<std::uint8_t> net(1024, 0);
    std::copy(many.Received().begin(), many.Received().end(), net.begin());
    tavex::JudgeNetReply(net, 1);
    return 0;
}
