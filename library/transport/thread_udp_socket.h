// Each calling thread keeps one UDP socket for its sends instead of making, binding and
// closing one per call. It is bound as the settings say and made anew when
// BindNetworkCard changed them; it is closed when its thread ends or the library is
// unloaded, whichever comes first.
#pragma once

#include "platform/platform.h"

namespace tavex {

// The socket one send uses. A socket whose bind failed (another thread or program holds
// the local port) is not kept: the next send tries the port again.
class UdpSocketLease {
public:
    UdpSocketLease();
    ~UdpSocketLease();
    UdpSocketLease(const UdpSocketLease&) = delete;
    UdpSocketLease& operator=(const UdpSocketLease&) = delete;

    platform::SocketHandle get() const { return socket_; }

private:
    platform::SocketHandle socket_ = platform::kInvalidSocket;
    bool oneShot_ = false;
};

}  // namespace tavex
