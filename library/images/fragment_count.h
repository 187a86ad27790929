// SPDX-License-Identifier: Apache-2.0
// How many fragments of a fixed size carry a picture's bytes.
#pragma once

#include <cstdint>

namespace tavex {

// Rounded up, without adding first: sizes saturate at INT64_MAX when the area is absurd,
// and must still give a count the callers' limits refuse.
constexpr std::int64_t FragmentCount(std::int64_t bytes, std::int64_t fragmentBytes) {
    return bytes / fragmentBytes + (bytes % fragmentBytes != 0 ? 1 : 0);
}

static_assert(FragmentCount(INT64_MAX, 2048) == INT64_MAX / 2048 + 1);
static_assert(FragmentCount(2049, 2048) == 2 && FragmentCount(2048, 2048) == 1 && FragmentCount(0, 960) == 0);

}  // namespace tavex
