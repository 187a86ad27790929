// SPDX-License-Identifier: Apache-2.0
// A fixed-capacity byte record that carries payloads and finished frames by value.
// Appends that would not fit write nothing and mark the record overflowed, so an
// encoder can write all its fields and check once at the end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tavex {

inline constexpr int kFrameCapacity = 3000;

struct FrameRecord {
    std::array<std::uint8_t, kFrameCapacity> data{};
    std::int32_t length = 0;
    bool overflowed = false;

    const std::uint8_t* begin() const { return data.data(); }
    const std::uint8_t* end() const { return data.data() + length; }
    std::size_t size() const { return static_cast<std::size_t>(length); }
    std::size_t room() const { return static_cast<std::size_t>(kFrameCapacity - length); }
    bool ok() const { return !overflowed; }

    void append(const std::uint8_t* bytes, std::size_t count) {
        if (overflowed || count > room()) {
            overflowed = true;
            return;
        }
        for (std::size_t i = 0; i < count; ++i) data[static_cast<std::size_t>(length) + i] = bytes[i];
        length += static_cast<std::int32_t>(count);
    }
    void append(std::string_view text) { append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }
    void append(const FrameRecord& other) { append(other.data.data(), other.size()); }
    void byte(std::uint32_t value) {
        const std::uint8_t b = static_cast<std::uint8_t>(value & 0xFF);
        append(&b, 1);
    }
    // Multi-byte values are appended whole or not at all.
    void le16(std::uint32_t value) {
        const std::uint8_t b[2] = {Low(value), Low(value >> 8)};
        append(b, 2);
    }
    void le32(std::uint32_t value) {
        const std::uint8_t b[4] = {Low(value), Low(value >> 8), Low(value >> 16), Low(value >> 24)};
        append(b, 4);
    }
    void be16(std::uint32_t value) {
        const std::uint8_t b[2] = {Low(value >> 8), Low(value)};
        append(b, 2);
    }
    static std::uint8_t Low(std::uint32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
    // Overwrites bytes already written (lengths filled in after the body).
    void put_le32(std::size_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) put(offset + i, value >> (8 * i));
    }
    void put_be16(std::size_t offset, std::uint32_t value) {
        put(offset, value >> 8);
        put(offset + 1, value);
    }
    void put(std::size_t offset, std::uint32_t value) {
        if (offset < size()) data[offset] = static_cast<std::uint8_t>(value & 0xFF);
    }

    std::vector<std::uint8_t> bytes() const { return std::vector<std::uint8_t>(begin(), end()); }
};

// The frames of one command, in sending order.
using FrameList = std::vector<FrameRecord>;
// The frames a transport sends, whoever holds them.
using FrameSpan = std::span<const FrameRecord>;

inline FrameRecord RecordOf(const std::uint8_t* bytes, std::size_t count) {
    FrameRecord record;
    record.append(bytes, count);
    return record;
}

}  // namespace tavex
