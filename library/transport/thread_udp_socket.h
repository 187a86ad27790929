// SPDX-License-Identifier: Apache-2.0
// Each calling thread keeps one UDP socket for its sends instead of making, binding and
// closing one per call. It is bound as the settings say and made anew when
// BindNetworkCard changed them; it is closed when its thread ends or the library is
// unloaded, whichever comes first.
#pragma once

#include "platform/platform.h"

namespace tavex {

// The calling thread's kept socket, fit for a send under the current settings. Invalid
// when none can be kept: a socket whose bind failed (another thread or program holds the
// local port) is not kept, so the next send tries the port again.
platform::SocketHandle ThreadUdpSocket();

// A socket for one send alone, bound as well as it can be; invalid when none could be
// opened.
platform::Socket OneShotUdpSocket();

}  // namespace tavex
