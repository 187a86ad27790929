// SPDX-License-Identifier: Apache-2.0
#include "commands/batch_buffer.h"

namespace tavex {

BatchBuffer& BatchBuffer::Instance() {
    static BatchBuffer buffer;
    return buffer;
}

bool BatchBuffer::Append(const FrameRecord& item) {
    // Since count_ never exceeds kCapacity, the subtraction cannot wrap. With 2000 bytes held, an
    // item of 48 still fits and one of 49 is refused.
    if (!item.ok() || item.size() > kCapacity - count_) return false;
    for (std::size_t i = 0; i < item.size(); ++i) bytes_[count_ + i] = item.data[i];
    count_ += item.size();
    return true;
}

FrameRecord BatchBuffer::Contents() const { return RecordOf(bytes_.data(), count_); }

}  // namespace tavex
