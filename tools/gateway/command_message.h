// SPDX-License-Identifier: Apache-2.0
// A command for a card as one JSON object, and the tavex words it stands for:
//   {"id": "a1", "command": "text", "args": ["Hello"], "width": 192, "height": 32}
// is `tavex text --width=192 --height=32 -- Hello`. Options go under their long names
// without the dashes: true for a flag, a text or a whole number for a value, a list of
// numbers for options that take numbers joined by ",".
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavexgw {

struct CommandMessage {
    std::string id;
    std::string command;
    std::vector<std::string> words;  // options, then "--" and the arguments
};

// False with `error` set when the object is not a usable command; `id` is filled as
// soon as it is known, so that the refusal can still be answered.
bool ReadCommandMessage(const std::string& payload, CommandMessage& message, std::string& error);

// The other way round, for clients: options as parsed from a command line (flags with
// an empty value), arguments in order.
nlohmann::json MakeCommandMessage(const std::string& id, const std::string& command,
                                  const std::map<std::string, std::string>& options,
                                  const std::map<std::string, bool>& takesValue,
                                  const std::vector<std::string>& args);

}  // namespace tavexgw
