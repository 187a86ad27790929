// SPDX-License-Identifier: Apache-2.0
// Each calling thread keeps one UDP socket for its sends instead of making, binding and
// closing one per call. It is bound as the settings say and made anew when
// BindNetworkCard changed them; when the local port is held elsewhere, it is kept with the
// source the system picks, and the port is tried again only when BindNetworkCard is called
// again. It is closed when its thread ends or the library is unloaded, whichever comes
// first.
#pragma once

#include "platform/platform.h"

namespace tavex {

// The calling thread's kept socket, fit for a send under the current settings. Invalid
// when none can be kept (no thread storage, or the library is being unloaded).
platform::SocketHandle ThreadUdpSocket();

// A socket for one send alone, bound as well as it can be; invalid when none could be
// opened.
platform::Socket OneShotUdpSocket();

}  // namespace tavex
