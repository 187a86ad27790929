// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the virtual card as a line would: cut into reads of varying
// size, split into frames, each frame decoded, its effects applied and its reply built;
// and the same bytes as the trace would show them written and read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cardsim/card_model.h"
#include "framereader/trace_line.h"
#include "cardsim/reply_policy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses how the stream is cut into reads.
    const std::size_t step = 1 + data[0] % 97;
    ++data;
    --size;

    cardsim::FrameSplitter splitter;
    cardsim::CardState state;
    cardsim::DecodeOptions options;
    options.anyAddress = (step & 1) != 0;
    const cardsim::ReplyPolicy policies[] = {{cardsim::ReplyPolicy::Kind::Accept, 0},
                                             {cardsim::ReplyPolicy::Kind::Pieces, 5}};
    std::vector<cardsim::SplitItem> items;
    for (std::size_t at = 0; at <= size; at += step) {
        const std::size_t count = at + step <= size ? step : size - at;
        splitter.Feed(data + at, count, items);
        if (at + step > size) splitter.Flush(items);
        for (const auto& item : items) {
            if (item.isError) continue;
            const cardsim::Decoded d = cardsim::DecodeFrame(item.form, item.bytes, options);
            for (const auto& effect : d.effects) effect(state);
            for (const auto& policy : policies) cardsim::BuildReply(d.reply, policy);
            (void)framereader::Dump(d.fields);
        }
        items.clear();
        if (count == 0) break;
    }
    (void)framereader::Dump(state.ToJson(), 2);
    for (const int kind : {TAVEX_TRACE_WRITTEN, TAVEX_TRACE_READ}) {
        for (const int line : {TAVEX_LINE_UDP, TAVEX_LINE_SERIAL}) {
            TavexTraceEvent event{};
            event.kind = kind;
            event.line = line;
            event.bytes = data;
            event.length = static_cast<int>(size);
            (void)framereader::TraceLine(event);
        }
    }
    return 0;
}
