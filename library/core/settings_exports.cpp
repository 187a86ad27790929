// SPDX-License-Identifier: Apache-2.0
// The setter exports. They never fail: they clamp and store.
#include <cstring>
#include <string>

#include "core/com_port_map.h"
#include "core/export_guard.h"
#include "core/settings.h"
#include "tavex.h"

using namespace tavex;

TAVEX_API void TAVEX_CALL SetTimeOut(int sendTimeOut, int receiveTimeOut) {
    SetSendTimeOut(sendTimeOut);
    SetReceiveTimeOutValue(receiveTimeOut);
}

// Sets both time-outs to the same value, the send time-out included.
TAVEX_API void TAVEX_CALL SetReceiveTimeOut(int timeOut) {
    SetSendTimeOut(timeOut);
    SetReceiveTimeOutValue(timeOut);
}

TAVEX_API int TAVEX_CALL SetReSendTimes(int sendTimes) {
    SetResendCount(sendTimes);
    // Returns the argument as given, not the number of attempts stored.
    return sendTimes;
}

TAVEX_API int TAVEX_CALL BindNetworkCard(const char* ip, int port) {
    GuardedVoid([&] {
        // A null address changes only the port and keeps the address set before.
        if (ip == nullptr) {
            SetLocalPort(port);
        } else {
            SetLocalAddress(std::string(ip), port);
        }
    });
    // The port is returned even when the guard has swallowed an exception and nothing was stored.
    return port;
}

TAVEX_API void TAVEX_CALL SetChnCodeMode(int /*codeMode*/) {}

TAVEX_API int TAVEX_CALL MapComPort(int comPort, const char* devicePath) {
    // 0 means stored or removed; 1 means refused or an exception. A null path counts as empty and
    // so removes the mapping.
    return Guarded(1, [&] {
        std::string_view path;
        if (devicePath != nullptr) {
            // Bounded scan: a path longer than the limit is refused without reading on.
            path = std::string_view(devicePath, strnlen(devicePath, kMaxDevicePathLength + 1));
        }
        return MapComPortTo(comPort, path) ? 0 : 1;
    });
}
