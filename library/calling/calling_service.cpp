// SPDX-License-Identifier: Apache-2.0
#include "calling/calling_service.h"

namespace tavex {

CallingServiceState& CallingService() {
    static CallingServiceState state;
    return state;
}

}  // namespace tavex
