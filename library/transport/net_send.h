// SPDX-License-Identifier: Apache-2.0
// Delivery of one command's frames to one card over the network, and the judged reply.
#pragma once

#include <string_view>

#include "protocol/frame_record.h"

namespace tavex {

// Net modes: 2 TCP connection to the card, 3 the card's own connection to our server,
// anything else UDP.
inline constexpr int kNetModeTcpClient = 2;
inline constexpr int kNetModeViaServer = 3;

inline constexpr std::uint16_t kCardUdpPort = 8800;
inline constexpr std::uint16_t kCardTcpPort = 8900;
inline constexpr std::size_t kMaxDatagram = 1408;
inline constexpr std::size_t kNetReplyBuffer = 1024;
// The pause after each frame paces the card on the stream lines.
inline constexpr int kTcpClientFramePauseMs = 40;
inline constexpr int kViaServerFramePauseMs = 20;

// Sends the frames (taken over) to the card at the dotted IPv4 text `ip`, repeats the
// exchange up to SendTimes() attempts until a reply settles it, returns a SendResult.
int SendFramesNet(std::string_view ip, int netMode, FrameSpan frames);

}  // namespace tavex
