// SPDX-License-Identifier: Apache-2.0
// Process-wide values that govern every transport. Each is read and written as a whole
// value, so setters may run on any thread while sends run on others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavex {

inline constexpr int kDefaultTimeOutMs = 100;
inline constexpr int kMinimumTimeOutMs = 10;
inline constexpr int kDefaultLocalPort = 8801;
// The text that stands for "any local address" when binding UDP sockets.
inline constexpr const char* kAnyLocalIpText = "127.0.0.1";

int SendTimeOut();
int ReceiveTimeOut();
int SendTimes();
// Shared, immutable copy: a send that took it keeps a complete text even if the host
// replaces the address meanwhile.
std::shared_ptr<const std::string> LocalIp();
int LocalPort();
// Changes whenever the local address or port may have changed, so a kept socket can
// check its binding with one read instead of comparing texts on every send.
std::uint32_t LocalBindingVersion();
// Tests only: the card server takes its port from OpenServer.
int ServerPort();

void SetSendTimeOut(int milliseconds);          // clamped to >= 10
void SetReceiveTimeOutValue(int milliseconds);  // clamped to >= 10
// Re-sends (not attempts): attempts = sendTimes + 1, at least 1, without overflow.
void SetResendCount(int sendTimes);
void SetLocalAddress(std::string ip, int port);
void SetLocalPort(int port);
void SetServerPort(int port);

// Time-outs derived from the settings are computed in 64 bits and clamped here, once, to
// 0 .. INT_MAX: a time-out of INT_MAX must mean "long", never wrap into "none".
int ClampDerivedTimeOut(std::int64_t milliseconds);

// Tests only: back to the load-time defaults.
void ResetSettings();

}  // namespace tavex
