// SPDX-License-Identifier: Apache-2.0
// Eight bytes as one 64-bit word, the first byte lowest, for the image code's
// word-at-a-time loops: whole-word loads and stores where the machine is little-endian,
// byte by byte elsewhere.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tavex {

inline std::uint64_t LoadLe64(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
    } else {
        for (int i = 0; i < 8; ++i) word |= std::uint64_t{bytes[i]} << (8 * i);
    }
    return word;
}

inline void StoreLe64(std::uint8_t* bytes, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &word, sizeof word);
    } else {
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
}

}  // namespace tavex
