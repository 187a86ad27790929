// SPDX-License-Identifier: Apache-2.0
// The process-wide accumulator of the batch exports (text and value batches share it):
// the host calls an export total times with index 1..total; every call appends its
// item and only the last one sends the items as one payload. One batch at a time, from
// one thread: the buffer is not locked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "protocol/frame_record.h"
#include "protocol/send_result.h"

namespace tavex {

class BatchBuffer {
public:
    static constexpr std::size_t kCapacity = 2048;

    static BatchBuffer& Instance();

    void Clear() { count_ = 0; }
    // false, and nothing appended, when the item would take the buffer past its capacity.
    bool Append(const FrameRecord& item);
    FrameRecord Contents() const;

private:
    std::array<std::uint8_t, kCapacity> bytes_{};
    std::size_t count_ = 0;
};

// One call of a batch. encode(last) builds this call's item (nothing refuses it);
// send(payload) transmits the whole batch and returns its SendResult.
// Index <= 0, total <= 0 or index > total: 1, buffer untouched. Index 1 empties the
// buffer first. An item that is refused or does not fit: 1, earlier items stay. Calls
// before the last: 0, nothing sent. The buffer keeps its bytes after the send.
template <typename Encode, typename Send>
int BatchCall(int index, int total, Encode&& encode, Send&& send) {
    if (index <= 0 || total <= 0 || index > total) return SendResult::Failed;
    BatchBuffer& buffer = BatchBuffer::Instance();
    if (index == 1) buffer.Clear();
    const std::optional<FrameRecord> item = encode(index == total);
    if (!item || !buffer.Append(*item)) return SendResult::Failed;
    if (index != total) return SendResult::Confirmed;
    return send(buffer.Contents());
}

}  // namespace tavex
