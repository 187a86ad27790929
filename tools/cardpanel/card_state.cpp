// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/card_state.h"

#include <algorithm>
#include <cstdio>

namespace cardpanel {

using framereader::Hex;
using framereader::Member;

namespace {

// A value the card was never sent becomes null, which keeps it apart from a real 0.
template <typename T>
Json Opt(const std::optional<T>& value) {
    return value ? Json(*value) : Json();
}

// Area geometry the program index gives each template, by UID.
void AddGeometry(Json& group, const Json& program, const std::string& uid) {
    // The first template with this UID decides, and the search ends there. Without a match the
    // group is left as it was.
    const Json* pages = Member(program, "pages");
    if (!pages) return;
    for (const Json& page : *pages) {
        const Json* templates = Member(page, "templates");
        if (!templates) continue;
        for (const Json& t : *templates) {
            if (t.value("uid", "") != uid) continue;
            if (const Json* width = Member(t, "width")) group["width"] = *width;
            if (const Json* height = Member(t, "height")) group["height"] = *height;
            return;
        }
    }
}

long long NumberOr(const Json& header, const char* key, long long fallback) {
    const Json* value = Member(header, key);
    return value && value->is_number() ? value->get<long long>() : fallback;
}

}  // namespace

// Takes fragments in the order they arrive. With firstNo 1 and a count of 3, fragments 1, 2, 3
// stay in order; after 1, a 3 is not the expected 1 + 1 = 2 and clears inOrder until the next
// restart.
void ImageTransfer::Add(unsigned fragmentNo, unsigned firstNo, unsigned count, const Json& first,
                        std::span<const std::uint8_t> data) {
    // The first fragment drops what was held before, so a repeated transfer starts clean. A
    // transfer joined in the middle also starts here, but is marked as out of order at once.
    if (fragmentNo == firstNo || fragmentCount == 0) {
        *this = ImageTransfer{};
        header = first;
        fragmentCount = count;
        inOrder = fragmentNo == firstNo;
    } else if (fragmentNo != firstNo + fragmentsReceived || count != fragmentCount) {
        inOrder = false;
    }
    ++fragmentsReceived;
    numbers.push_back(fragmentNo);
    // Bytes are appended as they come and are not sorted by fragment number.
    planes.insert(planes.end(), data.begin(), data.end());
}

// Names the first kind of fault found, with missing fragments ahead of repeated ones. For firstNo
// 1, a count of 3 and the numbers 1, 3, 3 it gives "fragment 2 of 3 missing", though 3 came twice.
// The numbers 1, 3, 2 are all there once, so they reach the last line.
std::string ImageTransfer::Flaw(unsigned firstNo) const {
    std::string missing, twice;
    for (unsigned no = firstNo; no < firstNo + fragmentCount; ++no) {
        const auto seen = std::count(numbers.begin(), numbers.end(), no);
        std::string& list = seen == 0 ? missing : twice;
        if (seen == 1) continue;
        list += (list.empty() ? "" : ", ") + std::to_string(no);
    }
    const std::string of = " of " + std::to_string(fragmentCount);
    if (!missing.empty()) return "fragment " + missing + of + " missing";
    if (!twice.empty()) return "fragment " + twice + of + " came more than once";
    return complete() ? std::string() : "fragments out of order";
}

Json ImageTransfer::ToJson() const {
    Json j = header;
    j["fragment_count"] = fragmentCount;
    j["fragments_received"] = fragmentsReceived;
    j["complete"] = complete();
    j["bytes"] = static_cast<unsigned long>(planes.size());
    const long long count = NumberOr(header, "image_count", 1);
    // A count of zero or less is read as one image, so the division below has a valid divisor.
    const std::size_t images = count > 0 ? static_cast<std::size_t>(count) : 1;
    const std::size_t perImage = planes.size() / images;
    // Image groups name their colour mode; multimedia only its area (long form).
    if (Member(header, "colour_mode")) {
        // The sum takes colour_mode + 1 bits for a pixel: 64 bytes in mode 1 are 512 bits, so 256
        // pixels.
        j["pixels_per_image"] =
            static_cast<unsigned long>(perImage * 8 / static_cast<std::size_t>(NumberOr(header, "colour_mode", 0) + 1));
    } else if (const long long pixels = NumberOr(header, "width", 0) * NumberOr(header, "height", 0); pixels > 0) {
        // An area of 64 x 32 is 2048 pixels, so 512 bytes, or 4096 bits, make 2 planes. A missing
        // width or height makes the product 0, and the key is left out.
        j["plane_count"] = static_cast<unsigned long>(planes.size() * 8 / static_cast<std::size_t>(pixels));
    }
    Json list = Json::array();
    // With fewer bytes than images perImage is 0 and the list stays empty.
    for (std::size_t i = 0; i < images && perImage > 0; ++i)
        list.push_back(Hex(planes.data() + i * perImage, perImage));
    j["planes"] = std::move(list);
    return j;
}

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
        // Written from 1, as the relay frames number them.
        r["relay"] = static_cast<int>(i + 1);
        r["state"] = Opt(relays[i].state);
        r["delay"] = Opt(relays[i].delay);
        relayList.push_back(std::move(r));
    }
    Json& items = j["contents"] = Json::object();
    for (const auto& [uid, item] : contents) items[uid] = item;
    Json& values = j["collected"] = Json::object();
    for (const auto& [type, value] : collected) values[std::to_string(type)] = value;
    j["clock"] = Opt(clock);

    // The materials are added to a copy, so the stored program stays as the host sent it. Without
    // a program the value stays null.
    Json prog = program;
    if (!prog.is_null()) {
        // Which templates of the program have their material on the card.
        Json& materials = prog["materials"] = Json::object();
        if (const Json* pages = Member(program, "pages")) {
            for (const Json& page : *pages) {
                const Json* templates = Member(page, "templates");
                if (!templates) continue;
                for (const Json& t : *templates) {
                    const Json* uid = Member(t, "uid");
                    if (!uid) continue;
                    const std::string id = uid->get<std::string>();
                    auto found = contents.find(id);
                    auto image = imageGroups.find(id);
                    // Stays null when the card holds nothing for this template. A content record
                    // is preferred over an image group with the same UID.
                    Json material;
                    if (found != contents.end()) {
                        material = found->second;
                    } else if (image != imageGroups.end()) {
                        material = image->second.ToJson();
                        // The size of the area comes from the program's template.
                        AddGeometry(material, program, id);
                    }
                    materials[id] = std::move(material);
                }
            }
        }
    }
    j["program"] = prog;
    Json& groups = j["image_groups"] = Json::object();
    for (const auto& [uid, group] : imageGroups) {
        Json g = group.ToJson();
        AddGeometry(g, program, uid);
        groups[uid] = std::move(g);
    }
    j["image_play"] = imagePlay;
    j["multimedia"] = multimedia ? multimedia->ToJson() : Json();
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

// Writes a temporary file beside the target and renames it only once it is complete, so a failed
// write leaves the earlier state file untouched.
bool WriteStateFile(const CardState& state, const std::string& path) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return false;
    const std::string text = framereader::Dump(state.ToJson(), 2) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered text may fail to reach the disk only at the close, so its result counts too. It is
    // called before the test so that the file is also closed after a short write.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace cardpanel
