// SPDX-License-Identifier: Apache-2.0
// A command for a card as one JSON object, and the tavex words it stands for:
//   {"id": "a1", "command": "text", "args": ["Hello"], "width": 192, "height": 32}
// is `tavex text --width=192 --height=32 -- Hello`. Options go under their long names
// without the dashes: true for a flag, a text or a whole number for a value, a list of
// numbers for options that take numbers joined by ",". Three keys are not options:
//   "client"   whose id this is (ids are told apart per client; default: none)
//   "expires"  milliseconds from its arrival, or a UTC time "2026-05-01T08:00:00.250Z",
//              after which it is answered "expired" instead of being carried out
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavexgw {

// Longer ids or client names are refused, so that a journal of them stays small.
inline constexpr std::size_t kMaxIdBytes = 128;
// A command is words and a few numbers; anything this size is not one.
inline constexpr std::size_t kMaxCommandBytes = 64 * 1024;

struct CommandMessage {
    std::string id;
    std::string client;
    std::string command;
    std::vector<std::string> words;  // options, then "--" and the arguments
    // When it stops being worth carrying out, if the command says; system clock.
    std::optional<std::chrono::system_clock::time_point> expires;
    // The same id sent again for another command is told apart by this.
    std::size_t fingerprint = 0;
};

// False with `error` set when the payload is not a usable command; `id` and `client`
// are filled as soon as they are known, so that the refusal can still be answered.
bool ReadCommandMessage(const std::string& payload, CommandMessage& message, std::string& error);

// The other way round, for clients: options as parsed from a command line (flags with
// an empty value), arguments in order.
nlohmann::json MakeCommandMessage(const std::string& id, const std::string& command,
                                  const std::map<std::string, std::string>& options,
                                  const std::map<std::string, bool>& takesValue,
                                  const std::vector<std::string>& args);

// "2026-05-01T08:00:00.250Z" and back (UTC, milliseconds optional when reading).
std::string UtcText(std::chrono::system_clock::time_point when);
std::optional<std::chrono::system_clock::time_point> ParseUtcText(const std::string& text);

// True when `text` is well-formed UTF-8.
bool IsUtf8(const std::string& text);

}  // namespace tavexgw
