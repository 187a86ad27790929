// SPDX-License-Identifier: Apache-2.0
// The images of one group collected so far, across export calls: opened by the group's
// first image, released once the group is sent (or a new first image, a multimedia
// send or a program send takes its place). Process-wide and not locked: one group at a
// time, from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavex {

struct GroupBuffer {
    std::vector<std::uint8_t> bytes;  // sized for the whole group by its first image
    std::size_t fill = 0;
    bool open = false;

    void Open(std::size_t size) {
        Release();
        bytes.assign(size, 0);
        open = true;
    }
    void Release() {
        std::vector<std::uint8_t>().swap(bytes);
        fill = 0;
        open = false;
    }
    std::size_t room() const { return bytes.size() - fill; }
};

GroupBuffer& TheGroupBuffer();

}  // namespace tavex
