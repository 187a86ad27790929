/*
 * Turns the card's state into one JSON object and writes it to disk as a file that is replaced
 * whole. ToJson() builds the object afresh on each call and leaves the state unchanged. Optional
 * values that are not set appear as null, so their keys are there from the start. The program is
 * joined with the stored contents and image groups by uid, which shows what material each template
 * has. WriteStateFile() takes that text, writes it beside the target and renames it into place.
 */
#include "cardsim/card_state.h"

#include <cstdio>

namespace cardsim {

namespace {

// An empty optional becomes a default Json, the null value, instead of a missing key.
template <typename T>
Json Opt(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

}  // namespace

Json CardState::ToJson() const {
    Json j = Json::object();
    j["screen"] = screenOn ? Json(*screenOn ? "on" : "off") : Json();
    j["brightness"] = Json::object();
    j["brightness"]["option"] = Opt(brightnessOption);
    j["brightness"]["level"] = Opt(brightnessLevel);
    j["page"] = Opt(page);
    Json& relayList = j["relays"] = Json::array();
    for (std::size_t i = 0; i < relays.size(); ++i) {
        Json r = Json::object();
        // Relays are numbered from 1 in the output: index 0 is relay 1.
        r["relay"] = static_cast<int>(i + 1);
        r["state"] = Opt(relays[i].state);
        r["delay"] = Opt(relays[i].delay);
        relayList.push(std::move(r));
    }
    Json& items = j["contents"] = Json::object();
    for (const auto& [uid, item] : contents) items[uid] = item;
    Json& values = j["collected"] = Json::object();
    // JSON object keys must be strings, so the numeric type is converted; windows and bar-screen
    // addresses below are treated likewise.
    for (const auto& [type, value] : collected) values[std::to_string(type)] = value;
    j["clock"] = Opt(clock);

    // Works on a copy, so "materials" appears in the output only and never becomes part of the
    // stored program. Without a program the copy stays null and is written as such.
    Json prog = program;
    if (!prog.is_null()) {
        // Which templates of the program have their material on the card.
        Json& materials = prog["materials"] = Json::object();
        // Walks the original while filling the copy, so adding to the copy cannot disturb the
        // loop. Pages without templates and templates without a uid are passed over.
        if (const Json* pages = program.find("pages")) {
            for (const Json& page : pages->items()) {
                const Json* templates = page.find("templates");
                if (!templates) continue;
                for (const Json& t : templates->items()) {
                    const Json* uid = t.find("uid");
                    if (!uid) continue;
                    auto found = contents.find(uid->str());
                    auto image = imageGroups.find(uid->str());
                    // Contents are looked at first, so they win when an image group has the same
                    // uid. A uid found in neither is listed as null, which marks a template whose
                    // material has not arrived. A uid used by several templates gets one entry.
                    materials[uid->str()] = found != contents.end()   ? found->second
                                            : image != imageGroups.end() ? image->second
                                                                         : Json();
                }
            }
        }
    }
    j["program"] = prog;
    Json& groups = j["image_groups"] = Json::object();
    for (const auto& [uid, group] : imageGroups) groups[uid] = group;
    j["image_play"] = imagePlay;
    j["multimedia"] = multimedia;
    Json& lineList = j["lines"] = Json::object();
    for (const auto& [window, line] : lines) lineList[std::to_string(window)] = line;
    j["voice"] = voice;
    j["coordinate_texts"] = coordinateTexts;
    Json& bars = j["bar_screens"] = Json::object();
    for (const auto& [address, bar] : barScreens) bars[std::to_string(address)] = bar;
    j["frames_accepted"] = framesAccepted;
    j["frames_rejected"] = framesRejected;
    return j;
}

bool WriteStateFile(const CardState& state, const std::string& path) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return false;
    const std::string text = state.ToJson().dump_pretty();
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing flushes what fwrite left in the buffer, so a write error may show only here; either
    // failure removes the temporary file and leaves the old state file as it was.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return false;
    }
    // The temporary file is in the target's own directory, so the rename stays within one file
    // system, and a reader finds either the old state or the new one.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace cardsim
