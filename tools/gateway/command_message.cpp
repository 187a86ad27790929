// SPDX-License-Identifier: Apache-2.0
#include "command_message.h"

namespace tavexgw {
namespace {

bool OptionWord(const std::string& name, const nlohmann::json& value, std::vector<std::string>& words,
                std::string& error) {
    if (name.empty() || name.find_first_of("= ") != std::string::npos || name[0] == '-') {
        error = "\"" + name + "\" is not an option name";
        return false;
    }
    if (value.is_boolean()) {
        if (value.get<bool>()) words.push_back("--" + name);
        return true;
    }
    std::string text;
    if (value.is_string()) {
        text = value.get<std::string>();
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

}  // namespace

bool ReadCommandMessage(const std::string& payload, CommandMessage& message, std::string& error) {
    const nlohmann::json object = nlohmann::json::parse(payload, nullptr, false);
    if (object.is_discarded() || !object.is_object()) {
        error = "the command is not a JSON object";
        return false;
    }
    const auto id = object.find("id");
    if (id == object.end() || !(id->is_string() || id->is_number_integer())) {
        error = "the command has no \"id\" (a text or a number)";
        return false;
    }
    message.id = id->is_string() ? id->get<std::string>() : std::to_string(id->get<long long>());
    const auto command = object.find("command");
    if (command == object.end() || !command->is_string() || command->get<std::string>().empty()) {
        error = "the command has no \"command\" (a tavex subcommand name)";
        return false;
    }
    message.command = command->get<std::string>();
    message.words.clear();
    for (const auto& [name, value] : object.items()) {
        if (name == "id" || name == "command" || name == "args") continue;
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
                message.words.push_back(a.get<std::string>());
            } else if (a.is_number_integer()) {
                message.words.push_back(std::to_string(a.get<long long>()));
            } else {
                error = "\"args\" holds texts and whole numbers only";
                return false;
            }
        }
    }
    return true;
}

nlohmann::json MakeCommandMessage(const std::string& id, const std::string& command,
                                  const std::map<std::string, std::string>& options,
                                  const std::map<std::string, bool>& takesValue,
                                  const std::vector<std::string>& args) {
    nlohmann::json object = {{"id", id}, {"command", command}, {"args", args}};
    for (const auto& [name, value] : options) {
        const auto known = takesValue.find(name);
        if (known != takesValue.end() && !known->second) {
            object[name] = true;
        } else {
            object[name] = value;
        }
    }
    return object;
}

}  // namespace tavexgw
