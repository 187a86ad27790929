// SPDX-License-Identifier: Apache-2.0
#include "outcome.h"

#include <cstdio>

#include "arguments.h"
#include "tavex.h"

namespace tavexcli {
namespace {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

const char* Meaning(int status) {
    switch (status) {
    case kExitUsage: return "bad arguments, nothing sent";
    case kExitDataError: return "bad description file, nothing sent";
    case kExitNoInput: return "an input file cannot be read, nothing sent";
    case kExitSoftware: return "internal error";
    default: return TavexResultText(status);
    }
}

std::string OutcomeJson(const Outcome& o) {
    const std::string meaning =
        o.listsCards && o.status == TAVEX_RESULT_CONFIRMED ? "the cards connected are listed" : Meaning(o.status);
    std::string text = "{\"command\":" + JsonString(o.command);
    if (!o.line.empty()) text += ",\"line\":" + JsonString(o.line);
    text += ",\"result\":" + std::to_string(o.status) + ",\"meaning\":" + JsonString(meaning);
    if (!o.message.empty()) text += ",\"message\":" + JsonString(o.message);
    if (o.listsCards) {
        text += ",\"cards\":[";
        for (std::size_t i = 0; i < o.cards.size(); ++i) text += (i == 0 ? "" : ",") + JsonString(o.cards[i]);
        text += "]";
    }
    return text + "}";
}

int Report(const Outcome& o, bool json) {
    if (o.status != 0) {
        const std::string what = o.message.empty() ? Meaning(o.status) : o.message;
        std::fprintf(stderr, "tavex%s%s: %s (%d)\n", o.command.empty() ? "" : " ", o.command.c_str(), what.c_str(),
                     o.status);
    }
    if (json) {
        std::printf("%s\n", OutcomeJson(o).c_str());
    } else if (o.listsCards) {
        for (const auto& ip : o.cards) std::printf("%s\n", ip.c_str());
    }
    std::fflush(stdout);
    return o.status;
}

}  // namespace tavexcli
