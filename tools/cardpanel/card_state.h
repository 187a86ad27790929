// SPDX-License-Identifier: Apache-2.0
// What a card keeps: screen, brightness, page, relays, texts and values, clock,
// program and images. Decoders change it through their effects; it is written as JSON
// with --state.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framereader/json.h"

namespace cardpanel {

using framereader::Json;

struct RelayState {
    std::optional<int> state;  // 1 or 2 as switched
    std::optional<int> delay;  // 1..16
};

// An image group or multimedia picture put together from its fragments, in the order
// they came; the planes are shown as hex, one string per image of a group.
struct ImageTransfer {
    Json header = Json::object();  // what the first fragment said
    unsigned fragmentCount = 0;
    unsigned fragmentsReceived = 0;
    bool inOrder = true;            // every fragment had the next number
    std::vector<unsigned> numbers;  // of the fragments, as they came
    std::vector<std::uint8_t> planes;

    // Starts again on a first fragment (or a fragment of a transfer never begun).
    void Add(unsigned fragmentNo, unsigned firstNo, unsigned count, const Json& first,
             std::span<const std::uint8_t> data);
    bool complete() const { return fragmentCount > 0 && fragmentsReceived == fragmentCount && inOrder; }
    // What keeps an ended transfer from being whole: "fragment 2 of 3 missing", ...
    std::string Flaw(unsigned firstNo) const;
    Json ToJson() const;
};

struct CardState {
    std::optional<bool> screenOn;
    std::optional<int> brightnessOption;
    std::optional<int> brightnessLevel;
    std::optional<int> page;
    std::array<RelayState, 8> relays;
    std::map<std::string, Json> contents;              // content items by UID (internal text, date-time, templates)
    std::map<int, Json> collected;                     // collected values by type number
    std::optional<std::string> clock;                  // last clock set, "YYYY-MM-DD hh:mm:ss"
    Json program;                                      // the last program index
    std::map<std::string, ImageTransfer> imageGroups;  // by UID
    Json imagePlay;                                    // last play-image-group command
    std::optional<ImageTransfer> multimedia;           // last multimedia picture
    std::map<int, Json> lines;                         // queue-calling lines by window
    Json voice = Json::array();                        // texts spoken, newest last
    Json coordinateTexts = Json::array();
    std::map<int, Json> barScreens;  // by display address
    long long framesAccepted = 0;
    long long framesRejected = 0;

    Json ToJson() const;
};

// Writes the state atomically (temporary file, then rename). false on failure.
bool WriteStateFile(const CardState& state, const std::string& path);

}  // namespace cardpanel
