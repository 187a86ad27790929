// SPDX-License-Identifier: Apache-2.0
#include "outcome.h"

#include <cstdio>
#include <string>

#include "arguments.h"
#include "tavex.h"

namespace tavexcli {

const char* Meaning(int status) {
    // The command's own exit statuses are picked out first; any other number is taken as a library
    // result.
    switch (status) {
        case kExitUsage:
            return "bad arguments, nothing sent";
        case kExitDataError:
            return "bad description file, nothing sent";
        case kExitNoInput:
            return "an input file cannot be read, nothing sent";
        case kExitSoftware:
            return "internal error";
        default:
            return TavexResultText(status);
    }
}

nlohmann::ordered_json OutcomeObject(const Outcome& o) {
    nlohmann::ordered_json object;
    object["command"] = o.command;
    // Empty fields are left out, so a reader of the JSON must not count on "line" or "message"
    // being there. "cards" depends on listsCards alone and is an empty array when no card is
    // connected.
    if (!o.line.empty()) object["line"] = o.line;
    object["result"] = o.status;
    object["meaning"] =
        o.listsCards && o.status == TAVEX_RESULT_CONFIRMED ? "the cards connected are listed" : Meaning(o.status);
    if (!o.message.empty()) object["message"] = o.message;
    if (o.listsCards) object["cards"] = o.cards;
    return object;
}

std::string OutcomeJson(const Outcome& o) {
    // Indent -1 keeps the object on one line. The default error handler would throw on invalid
    // UTF-8, and the outcome would be lost.
    return OutcomeObject(o).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int Report(const Outcome& o, bool json) {
    // The reason goes to standard error with --json too, leaving standard output to the object or
    // the card list.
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
