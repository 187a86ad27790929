// SPDX-License-Identifier: Apache-2.0
#include "command_message.h"

#include <cstdio>
#include <ctime>
#include <functional>

namespace tavexgw {
namespace {

// A NUL would cut the text short in the library without a word.
bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

bool OptionWord(const std::string& name, const nlohmann::json& value, std::vector<std::string>& words,
                std::string& error) {
    if (name.empty() || name.find_first_of("= ") != std::string::npos || name[0] == '-' || HasNul(name)) {
        error = "\"" + name.substr(0, 40) + "\" is not an option name";
        return false;
    }
    if (value.is_boolean()) {
        if (value.get<bool>()) words.push_back("--" + name);
        return true;
    }
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
        if (HasNul(text)) {
            error = "option \"" + name + "\" holds a NUL character";
            return false;
        }
    } else if (value.is_number_integer()) {
        text = std::to_string(value.get<long long>());
    } else if (value.is_array() && !value.empty()) {
        for (const auto& item : value) {
            if (!item.is_number_integer()) {
                error = "option \"" + name + "\": a list holds whole numbers only";
                return false;
            }
            text += (text.empty() ? "" : ",") + std::to_string(item.get<long long>());
        }
    } else {
        error = "option \"" + name + "\": give true, a text, a whole number or a list of whole numbers";
        return false;
    }
    words.push_back("--" + name + "=" + text);
    return true;
}

// The id or client: a text or a whole number, at most kMaxIdBytes.
bool ReadName(const nlohmann::json& object, const char* key, bool required, std::string& out, std::string& error) {
    const auto found = object.find(key);
    if (found == object.end()) {
        if (required) error = std::string("the command has no \"") + key + "\" (a text or a number)";
        return !required;
    }
    if (!(found->is_string() || found->is_number_integer())) {
        error = std::string("the command has no \"") + key + "\" (a text or a number)";
        return false;
    }
    std::string value = found->is_string() ? found->get<std::string>() : std::to_string(found->get<long long>());
    if (value.empty() || value.size() > kMaxIdBytes || HasNul(value)) {
        error = std::string("\"") + key + "\" must be 1.." + std::to_string(kMaxIdBytes) + " bytes without NUL";
        return false;
    }
    out = std::move(value);
    return true;
}

bool ReadExpiry(const nlohmann::json& object, CommandMessage& message, std::string& error) {
    const auto found = object.find("expires");
    if (found == object.end()) return true;
    if (found->is_number_integer() && found->get<long long>() >= 0 && found->get<long long>() <= 86400000LL) {
        message.expires = std::chrono::system_clock::now() + std::chrono::milliseconds(found->get<long long>());
        return true;
    }
    if (found->is_string()) {
        message.expires = ParseUtcText(found->get<std::string>());
        if (message.expires) return true;
    }
    error = "\"expires\" must be 0..86400000 milliseconds or a UTC time like 2026-05-01T08:00:00Z";
    return false;
}

}  // namespace

bool IsUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int more = 0;
        unsigned int code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and values above U+10FFFF.
        if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        p += more + 1;
    }
    return true;
}

std::string UtcText(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

std::optional<std::chrono::system_clock::time_point> ParseUtcText(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6) {
        return std::nullopt;
    }
    std::size_t at = static_cast<std::size_t>(consumed);
    long millis = 0;
    if (at < text.size() && text[at] == '.') {
        long scale = 100;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10) {
            millis += (text[at] - '0') * scale;
        }
    }
    if (at + 1 != text.size() || text[at] != 'Z' || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    const std::time_t seconds = timegm(&parts);
    return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(millis);
}

bool ReadCommandMessage(const std::string& payload, CommandMessage& message, std::string& error) {
    if (payload.size() > kMaxCommandBytes) {
        error = "the command is larger than " + std::to_string(kMaxCommandBytes) + " bytes";
        return false;
    }
    if (!IsUtf8(payload)) {
        error = "the command is not UTF-8 (send texts as UTF-8; the gateway converts them for the card)";
        return false;
    }
    const nlohmann::json object = nlohmann::json::parse(payload, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        error = "the command is not a JSON object";
        return false;
    }
    if (!ReadName(object, "id", true, message.id, error) || !ReadName(object, "client", false, message.client, error)) {
        return false;
    }
    const auto command = object.find("command");
    if (command == object.end() || !command->is_string() || command->get<std::string>().empty() ||
        HasNul(command->get<std::string>())) {
        error = "the command has no \"command\" (a tavex subcommand name)";
        return false;
    }
    message.command = command->get<std::string>();
    if (!ReadExpiry(object, message, error)) return false;
    message.words.clear();
    for (const auto& [name, value] : object.items()) {
        if (name == "id" || name == "client" || name == "command" || name == "args" || name == "expires") continue;
        if (!OptionWord(name, value, message.words, error)) return false;
    }
    message.words.push_back("--");
    if (const auto args = object.find("args"); args != object.end()) {
        if (!args->is_array()) {
            error = "\"args\" must be a list";
            return false;
        }
        for (const auto& a : *args) {
            if (a.is_string()) {
                if (HasNul(a.get_ref<const std::string&>())) {
                    error = "an argument holds a NUL character";
                    return false;
                }
                message.words.push_back(a.get<std::string>());
            } else if (a.is_number_integer()) {
                message.words.push_back(std::to_string(a.get<long long>()));
            } else {
                error = "\"args\" holds texts and whole numbers only";
                return false;
            }
        }
    }
    std::size_t fingerprint = std::hash<std::string>{}(message.command);
    for (const auto& w : message.words) fingerprint = fingerprint * 1099511628211ULL ^ std::hash<std::string>{}(w);
    message.fingerprint = fingerprint;
    return true;
}

nlohmann::json MakeCommandMessage(const std::string& id, const std::string& command,
                                  const std::map<std::string, std::string>& options,
                                  const std::map<std::string, bool>& takesValue,
                                  const std::vector<std::string>& args) {
    nlohmann::json object = {{"id", id}, {"command", command}, {"args", args}};
    for (const auto& [name, value] : options) {
        const auto known = takesValue.find(name);
        // Sent as its empty text, a flag would come back from ReadCommandMessage as --name=
        // instead of --name.
        if (known != takesValue.end() && !known->second) {
            object[name] = true;
        } else {
            object[name] = value;
        }
    }
    return object;
}

}  // namespace tavexgw
