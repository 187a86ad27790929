// SPDX-License-Identifier: Apache-2.0
#include "images/group_buffer.h"

namespace tavex {

GroupBuffer& TheGroupBuffer() {
    static GroupBuffer buffer;
    return buffer;
}

}  // namespace tavex
