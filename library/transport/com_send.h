// SPDX-License-Identifier: Apache-2.0
// Delivery of one command's frames over the shared serial port, and the judged reply.
#pragma once

#include <string>

#include "protocol/frame_record.h"

namespace tavex {

// portName is "COM<n>". Makes up to SendTimes() attempts until the card accepts.
int SendFramesCom(const std::string& portName, int baudRate, FrameSpan frames);

}  // namespace tavex
