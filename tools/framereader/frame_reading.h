// SPDX-License-Identifier: Apache-2.0
// What one frame to a card says: the command, its fields (texts as UTF-8), which checks
// held, and one readable line. The virtual card, the tavex command and the gateway all
// read frames with it, so that they never disagree about what went over a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framereader/frame_splitter.h"
#include "framereader/json.h"

namespace framereader {

struct FrameReading {
    FrameForm form = FrameForm::Standard;
    int command = -1;  // command byte, RS485 code, or -1
    std::string name;  // "start playing", "internal text", ...
    Json fields = Json::object();
    Json checks = Json::object();
    std::vector<std::string> errors;
    std::string summary;  // one readable line
    // The pixel planes each image-group fragment record or multimedia fragment carries,
    // in the order of the records: too bulky for the fields, needed to put pictures
    // together.
    std::vector<std::vector<std::uint8_t>> planes;

    bool ok() const { return errors.empty(); }
};

FrameReading ReadFrame(FrameForm form, std::span<const std::uint8_t> frame);

// The text of an RS485 address as hosts write it: "5" when the first seven numbers are
// zero, otherwise all eight joined by "_".
std::string Rs485AddressText(std::span<const std::uint8_t, 8> address);

}  // namespace framereader
