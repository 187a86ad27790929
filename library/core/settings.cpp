// SPDX-License-Identifier: Apache-2.0
#include "core/settings.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

namespace tavex {
namespace {

std::atomic<int> g_sendTimeOut{kDefaultTimeOutMs};
std::atomic<int> g_receiveTimeOut{kDefaultTimeOutMs};
// Holds attempts, not re-sends, so it is never below 1.
std::atomic<int> g_sendTimes{1};
std::atomic<int> g_localPort{kDefaultLocalPort};
std::atomic<int> g_serverPort{0};
// Counts changes of the local address or port, stored after the values themselves.
std::atomic<std::uint32_t> g_localBindingVersion{0};

// The lock only guards the swap of the pointer; readers copy the pointer and go.
std::mutex g_localIpLock;
// Hold g_localIpLock while using the returned reference, as it is the shared slot itself.
std::shared_ptr<const std::string>& LocalIpSlot() {
    static std::shared_ptr<const std::string> slot = std::make_shared<const std::string>(kAnyLocalIpText);
    return slot;
}

int ClampTimeOut(int milliseconds) { return std::max(milliseconds, kMinimumTimeOutMs); }

}  // namespace

int SendTimeOut() { return g_sendTimeOut.load(); }
int ReceiveTimeOut() { return g_receiveTimeOut.load(); }
int SendTimes() { return g_sendTimes.load(); }
int LocalPort() { return g_localPort.load(); }
int ServerPort() { return g_serverPort.load(); }
std::uint32_t LocalBindingVersion() { return g_localBindingVersion.load(); }

std::shared_ptr<const std::string> LocalIp() {
    std::lock_guard<std::mutex> lock(g_localIpLock);
    // The caller's copy of the pointer keeps its text alive after SetLocalAddress has put another
    // in the slot.
    return LocalIpSlot();
}

void SetSendTimeOut(int milliseconds) { g_sendTimeOut.store(ClampTimeOut(milliseconds)); }
void SetReceiveTimeOutValue(int milliseconds) { g_receiveTimeOut.store(ClampTimeOut(milliseconds)); }

void SetResendCount(int sendTimes) {
    int attempts = 1;
    // 0 gives 1 attempt and 3 gives 4; INT_MAX stays as it is because adding one would overflow.
    // Negative counts keep the single attempt.
    if (sendTimes >= 0) attempts = sendTimes == INT_MAX ? INT_MAX : sendTimes + 1;
    g_sendTimes.store(attempts);
}

void SetLocalAddress(std::string ip, int port) {
    // The text is allocated before the lock is taken, so a failed allocation leaves the old
    // address, port and version in place.
    auto copy = std::make_shared<const std::string>(std::move(ip));
    {
        std::lock_guard<std::mutex> lock(g_localIpLock);
        LocalIpSlot() = std::move(copy);
    }
    g_localPort.store(port);
    // Raised last, so a reader that sees the new version also finds the new address and port.
    g_localBindingVersion.fetch_add(1);
}

void SetLocalPort(int port) {
    g_localPort.store(port);
    g_localBindingVersion.fetch_add(1);
}
void SetServerPort(int port) { g_serverPort.store(port); }

int ClampDerivedTimeOut(std::int64_t milliseconds) {
    // 3000000000 becomes 2147483647 and -5 becomes 0; a plain cast could turn the first negative.
    return static_cast<int>(std::clamp<std::int64_t>(milliseconds, 0, INT_MAX));
}

void ResetSettings() {
    g_sendTimeOut.store(kDefaultTimeOutMs);
    g_receiveTimeOut.store(kDefaultTimeOutMs);
    g_sendTimes.store(1);
    // Going through the setter raises the binding version instead of resetting it, so a kept
    // socket notices the change.
    SetLocalAddress(kAnyLocalIpText, kDefaultLocalPort);
    g_serverPort.store(0);
}

}  // namespace tavex
