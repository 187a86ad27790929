// SPDX-License-Identifier: Apache-2.0
// The gateway tests start their programs (broker, gateways, clients) with the tests' one
// child-process helper.
#pragma once

#include "support/child_process.h"
