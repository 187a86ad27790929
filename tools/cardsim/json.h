// SPDX-License-Identifier: Apache-2.0
// A small JSON value for events and the card state: objects keep their keys in
// insertion order so event lines read the way they were built.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cardsim {

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool value) : type_(Type::Bool), bool_(value) {}
    Json(int value) : type_(Type::Number), number_(value) {}
    Json(unsigned value) : type_(Type::Number), number_(value) {}
    Json(long value) : type_(Type::Number), number_(value) {}
    Json(long long value) : type_(Type::Number), number_(value) {}
    Json(unsigned long value) : type_(Type::Number), number_(static_cast<long long>(value)) {}
    Json(unsigned long long value) : type_(Type::Number), number_(static_cast<long long>(value)) {}
    Json(const char* text) : type_(Type::String), string_(text) {}
    Json(std::string text) : type_(Type::String), string_(std::move(text)) {}
    Json(std::string_view text) : type_(Type::String), string_(text) {}

    static Json object() { Json j; j.type_ = Type::Object; return j; }
    static Json array() { Json j; j.type_ = Type::Array; return j; }

    Type type() const { return type_; }
    bool is_null() const { return type_ == Type::Null; }

    // Object access: adds the key (as null) when missing; turns a null into an object.
    Json& operator[](std::string_view key);
    const Json* find(std::string_view key) const;
    bool erase(std::string_view key);
    // Array append; turns a null into an array.
    Json& push(Json value);

    std::size_t size() const;
    const std::vector<Json>& items() const { return items_; }
    const std::vector<std::pair<std::string, Json>>& members() const { return members_; }
    const std::string& str() const { return string_; }
    long long num() const { return number_; }

    std::string dump() const;            // one line
    std::string dump_pretty() const;     // indented, for the state file

private:
    void write(std::string& out, int indent, int depth) const;

    Type type_ = Type::Null;
    bool bool_ = false;
    long long number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

// Escapes a UTF-8 text for a JSON string (without the quotes).
std::string JsonEscape(std::string_view text);

// Lower-case hex of bytes, no separators.
std::string Hex(const std::uint8_t* bytes, std::size_t count);
std::string Hex(const std::vector<std::uint8_t>& bytes);
// "0x51"
std::string HexByte(unsigned value);

}  // namespace cardsim
