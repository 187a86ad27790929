// SPDX-License-Identifier: Apache-2.0
#include "cardsim/json.h"

#include <cstdio>

namespace cardsim {

Json& Json::operator[](std::string_view key) {
    // Not only null: a number, string or array also loses its value here and becomes an empty
    // object. The returned reference is good until another key is added or removed, since members_
    // may then move its elements.
    if (type_ != Type::Object) {
        *this = object();
    }
    for (auto& member : members_) {
        if (member.first == key) return member.second;
    }
    members_.emplace_back(std::string(key), Json());
    return members_.back().second;
}

// Gives null for a missing key and also for a value that isn't an object, whose members_ is empty.
// Unlike operator[], it adds nothing.
const Json* Json::find(std::string_view key) const {
    for (const auto& member : members_) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

bool Json::erase(std::string_view key) {
    for (auto it = members_.begin(); it != members_.end(); ++it) {
        if (it->first == key) {
            members_.erase(it);
            return true;
        }
    }
    return false;
}

Json& Json::push(Json value) {
    // A value of another type is dropped and replaced by an empty array first.
    if (type_ != Type::Array) *this = array();
    items_.push_back(std::move(value));
    return items_.back();
}

std::size_t Json::size() const {
    if (type_ == Type::Array) return items_.size();
    if (type_ == Type::Object) return members_.size();
    return 0;
}

std::string JsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

void Json::write(std::string& out, int indent, int depth) const {
    // Does nothing when indent is 0, so the same code writes both the one-line and the indented
    // form.
    auto newline = [&](int level) {
        if (indent <= 0) return;
        out += '\n';
        out.append(static_cast<std::size_t>(indent * level), ' ');
    };
    switch (type_) {
    case Type::Null: out += "null"; break;
    case Type::Bool: out += bool_ ? "true" : "false"; break;
    case Type::Number: out += std::to_string(number_); break;
    case Type::String:
        out += '"';
        out += JsonEscape(string_);
        out += '"';
        break;
    case Type::Array:
        out += '[';
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (i) out += indent > 0 ? "," : ",";
            newline(depth + 1);
            items_[i].write(out, indent, depth + 1);
        }
        // Skipped for an empty array, which therefore reads [] even in the indented form.
        if (!items_.empty()) newline(depth);
        out += ']';
        break;
    case Type::Object:
        out += '{';
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (i) out += ',';
            newline(depth + 1);
            out += '"';
            out += JsonEscape(members_[i].first);
            out += indent > 0 ? "\": " : "\":";
            members_[i].second.write(out, indent, depth + 1);
        }
        if (!members_.empty()) newline(depth);
        out += '}';
        break;
    }
}

std::string Json::dump() const {
    std::string out;
    write(out, 0, 0);
    return out;
}

std::string Json::dump_pretty() const {
    std::string out;
    write(out, 2, 0);
    out += '\n';
    return out;
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

std::string HexByte(unsigned value) {
    // The mask keeps the result at two digits: 0x151 gives "0x51".
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFFu);
    return buffer;
}

}  // namespace cardsim
