// SPDX-License-Identifier: Apache-2.0
// Play and device control: start/stop playing, show page, relays, brightness. Every
// value byte travels followed by its complement.
#pragma once

#include <cstdint>

#include "protocol/frame_record.h"

namespace tavex {

// page | ~page
FrameRecord ShowPagePayload(int page);

// Eight (value, complement) pairs, all FF 00 but the addressed relay's. A relay number
// outside 1..8 leaves all eight at FF 00.
FrameRecord RelayPayload(int relayNo, std::uint8_t value);

// Relay switch state 1 on (FC), 2 off (FD), anything else unchanged (FF).
std::uint8_t RelaySwitchValue(int state);
// Relay delay 1..16 seconds travels as B0..BF; anything else is FF.
std::uint8_t RelayDelayValue(int delay);

// option | ~option | level | ~level
FrameRecord BrightnessPayload(int option, int level);

}  // namespace tavex
