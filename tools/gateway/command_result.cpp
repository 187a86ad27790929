// SPDX-License-Identifier: Apache-2.0
#include "command_result.h"

#include "arguments.h"
#include "tavex.h"

namespace tavexgw {
namespace {

// Builds the JSON object that answers a command, either from the outcome of a run or from a
// refusal made without one. Both paths put the command's own fields first, then the shared header,
// the short name and the time, and the ordered JSON type keeps that order in the text. An empty id
// becomes null, while an empty client leaves its key out.
void AddHeader(Result& r, const ResultHeader& h) {
    r["id"] = h.id.empty() ? Result() : Result(h.id);
    if (!h.client.empty()) r["client"] = h.client;
    r["card"] = h.card;
    r["gateway"] = h.gateway;
}

}  // namespace

const char* ResultName(int status) {
    switch (status) {
    case TAVEX_RESULT_CONFIRMED: return "confirmed";
    case TAVEX_RESULT_FAILED: return "failed";
    case TAVEX_RESULT_NO_REPLY: return "no-reply";
    case TAVEX_RESULT_REFUSED: return "refused";
    case TAVEX_RESULT_REFUSED_STATUS3: return "refused-status3";
    case tavexcli::kExitUsage: return "bad-arguments";
    case tavexcli::kExitDataError: return "bad-file";
    case tavexcli::kExitNoInput: return "unreadable-file";
    default: return "internal-error";
    }
}

Result OutcomeResult(const ResultHeader& header, const tavexcli::Outcome& o, double ms) {
    Result r = tavexcli::OutcomeObject(o);
    AddHeader(r, header);
    r["name"] = ResultName(o.status);
    // Cut, not rounded, to whole microseconds: 12.3456 ms becomes 12345 and then 12.345.
    r["ms"] = static_cast<double>(static_cast<long long>(ms * 1000.0)) / 1000.0;
    return r;
}

Result GatewayResult(const ResultHeader& header, const std::string& command, const char* name, int result,
                     const std::string& message) {
    Result r;
    r["command"] = command;
    r["result"] = result;
    // Chosen by the number alone, while `name` comes from the caller: "bad-file" with
    // kExitDataError reads "not carried out" here.
    r["meaning"] = result == kResultBusy        ? "not carried out: the card's queue is full, try again later"
                   : result == kResultLost      ? "may or may not have been carried out"
                   : result == tavexcli::kExitUsage ? tavexcli::Meaning(result)
                                                : "not carried out";
    r["message"] = message;
    AddHeader(r, header);
    r["name"] = name;
    r["ms"] = 0;
    return r;
}

}  // namespace tavexgw
