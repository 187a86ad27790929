// SPDX-License-Identifier: Apache-2.0
#include "cardsim/card.h"

namespace cardsim {

// The log is held by reference and must outlive the card; the other arguments are kept as members.
Card::Card(DecodeOptions decode, std::vector<ReplyPolicy> policies, std::string statePath, EventLog& log)
    : decode_(decode), plan_(std::move(policies)), statePath_(std::move(statePath)), log_(log) {}

// An empty path means that no state file is kept.
void Card::SaveState() {
    if (!statePath_.empty()) WriteStateFile(state_, statePath_);
}

std::vector<ReplyChunk> Card::Receive(const SplitItem& item, const Origin& origin) {
    Json event = Json::object();
    const std::string where = origin.channel + " " + origin.peer + ": ";
    // Bytes the splitter refused are never decoded: they get no reply and use up no policy from
    // the plan. Only the rejected count changes, and the state is saved at once.
    if (item.isError) {
        event["event"] = "error";
        event["channel"] = origin.channel;
        event["peer"] = origin.peer;
        event["error"] = item.error;
        event["detail"] = item.detail;
        event["bytes"] = static_cast<unsigned long>(item.bytes.size());
        event["hex"] = Hex(item.bytes);
        ++state_.framesRejected;
        log_.Write(event, where + "ERROR " + item.error + " (" + item.detail + ")");
        SaveState();
        if (observer_) observer_(nullptr, state_, where + "ERROR " + item.error);
        return {};
    }

    Decoded d = DecodeFrame(item.form, item.bytes, decode_);
    std::vector<ReplyChunk> chunks;
    Json reply = Json::object();
    std::string readable = where + d.summary;
    // Called for frames with errors too. Its result decides whether there is a reply at all; on
    // false the chunks stay empty and the event has no "reply" entry.
    const bool taken = TakeFrame(d, state_);
    if (taken) {
        // A fragment with more to come leaves the plan alone, so the next policy is kept for a
        // frame that does get an answer.
        if (d.reply.kind == ReplyShape::Kind::None) {
            reply["policy"] = "none";
            readable += " -> no reply (more to come)";
        } else {
            ReplyPolicy policy = plan_.Next();
            // Errors override the plan, but Next() has already been called, so a faulty frame
            // takes its turn in the plan as well.
            if (!d.ok()) policy = {ReplyPolicy::Kind::Refuse2, 0};
            chunks = BuildReply(d.reply, policy);
            reply["policy"] = PolicyName(policy);
            std::vector<std::uint8_t> all;
            Json pieces = Json::array();
            for (const auto& chunk : chunks) {
                all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
                pieces.push_back(Hex(chunk.bytes));
            }
            // The whole reply is logged as one hex string; "pieces" is added only when it goes out
            // in several chunks, to show where it was split.
            reply["hex"] = Hex(all);
            if (chunks.size() > 1) reply["pieces"] = std::move(pieces);
            if (!chunks.empty() && chunks.front().delayMs > 0) reply["delay_ms"] = chunks.front().delayMs;
            readable += " -> " + PolicyName(policy);
        }
    }

    // Errors win over ignored: a frame with both is logged as an error.
    event["event"] = d.ok() ? (d.ignored ? "ignored" : "frame") : "error";
    event["channel"] = origin.channel;
    event["peer"] = origin.peer;
    event["form"] = FormName(item.form);
    // A negative command means there is none to report, so the key is left out.
    if (d.command >= 0) event["command"] = HexByte(static_cast<unsigned>(d.command));
    event["name"] = d.name;
    event["bytes"] = static_cast<unsigned long>(item.bytes.size());
    if (!d.ok()) {
        // Relies on a frame that is not ok() having at least one error in its list.
        event["error"] = d.errors.front();
        Json errors = Json::array();
        for (const auto& e : d.errors) errors.push_back(e);
        event["errors"] = std::move(errors);
    }
    event["fields"] = d.fields;
    event["checks"] = d.checks;
    event["summary"] = d.summary;
    event["hex"] = Hex(item.bytes);
    if (taken) event["reply"] = std::move(reply);

    if (!d.ok()) {
        ++state_.framesRejected;
        // Starts the line afresh, dropping the summary and any reply text added above.
        readable = where + "ERROR " + d.errors.front() + (d.name.empty() ? "" : " [" + d.name + "]") +
                   (taken ? " -> refuse2" : "");
    } else if (d.ignored) {
        // Ignored frames count as neither accepted nor rejected.
        readable += " (ignored)";
    } else {
        ++state_.framesAccepted;
    }
    log_.Write(event, readable);
    // A fragment with more to come changes nothing a reader of the state could use yet;
    // writing the whole state after each would make a large group take seconds to arrive.
    const bool moreToCome = taken && d.reply.kind == ReplyShape::Kind::None;
    // The counters have already moved in memory, so the file catches up with the skipped fragments
    // at the next save.
    if (!moreToCome) SaveState();
    // Runs after the save and before the reply is returned, so a slow observer delays the answer.
    // The frame is a local, and its pointer is good only during the call.
    if (observer_) observer_(&d, state_, readable);
    return chunks;
}

}  // namespace cardsim
