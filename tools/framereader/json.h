// SPDX-License-Identifier: Apache-2.0
// The JSON value of readings, events and the card state: nlohmann's, with objects that
// keep their keys in insertion order so event lines read the way they were built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace framereader {

using Json = nlohmann::ordered_json;

// One line (indent < 0) or indented text; bytes that are not UTF-8 become U+FFFD rather
// than an exception, since texts come from outside.
std::string Dump(const Json& value, int indent = -1);

// The member `key` of an object, or null when it is missing or `value` is no object.
const Json* Member(const Json& value, const char* key);

// Lower-case hex of bytes, no separators.
std::string Hex(const std::uint8_t* bytes, std::size_t count);
std::string Hex(const std::vector<std::uint8_t>& bytes);
// "0x51"
std::string HexByte(unsigned value);

}  // namespace framereader
