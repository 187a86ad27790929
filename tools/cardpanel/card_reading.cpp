// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/card_reading.h"

#include <cstdlib>

#include "cardpanel/card_state.h"

namespace cardpanel {
namespace {

// A missing key and a value that is not a number both give the fallback, so a caller that names
// none reads 0.
int Int(const Json& object, const char* key, int fallback = 0) {
    const Json* value = Member(object, key);
    return value && value->is_number() ? value->get<int>() : fallback;
}

// Keeps the newest `limit` entries of a list.
void PushKept(Json& list, Json value, std::size_t limit) {
    // The first push turns a list that is still null into an array.
    if (!list.is_array()) list = Json::array();
    list.push_back(std::move(value));
    // With a limit of 20, the 21st entry makes the size 21 and one entry goes from the front, the
    // oldest.
    if (list.size() > limit) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - limit));
}

// Relays are numbered 1 to 8 in the frame and 0 to 7 in the state; a change for another number is
// skipped. State and delay are separate effects, so a change that carries only one of them leaves
// the other as the card had it.
void RelayEffects(const Json& fields, Decoded& d) {
    const Json* relays = Member(fields, "relays");
    if (!relays) return;
    for (const Json& change : *relays) {
        const int relay = Int(change, "relay");
        if (relay < 1 || relay > 8) continue;
        if (const Json* state = Member(change, "state")) {
            d.effects.push_back([relay, s = state->get<int>()](CardState& c) { c.relays[relay - 1].state = s; });
        }
        if (const Json* delay = Member(change, "delay")) {
            d.effects.push_back([relay, v = delay->get<int>()](CardState& c) { c.relays[relay - 1].delay = v; });
        }
    }
}

// Image fragments take their bytes from planes in order, and piece counts only those records: with
// a text, an image and another image, the images get planes[0] and planes[1]. A fragment without a
// matching plane is added with no bytes, so its number still counts.
void ContentEffects(const Json& fields, const std::vector<std::vector<std::uint8_t>>& planes, Decoded& d) {
    const Json* records = Member(fields, "records");
    if (!records) return;
    std::size_t piece = 0;
    for (const Json& record : *records) {
        const std::string uid = record.value("uid", "");
        if (record.value("kind", "") != std::string(1, static_cast<char>(content_kinds::kImageFragment))) {
            // The whole record replaces what the card held under this UID.
            d.effects.push_back([uid, record](CardState& s) { s.contents[uid] = record; });
            continue;
        }
        // These keys describe the group as a whole; ImageTransfer::Add keeps them only from the
        // fragment that starts a transfer.
        Json header = Json::object();
        for (const char* key : {"head", "switch_flag", "option_digit", "colour_mode", "image_count"}) {
            header[key] = record.at(key);
        }
        const unsigned fragmentNo = record.value("fragment_no", 0u), fragmentCount = record.value("fragment_count", 0u);
        std::vector<std::uint8_t> bytes = piece < planes.size() ? planes[piece] : std::vector<std::uint8_t>{};
        ++piece;
        // Effects run later, from TakeFrame, when these locals are gone, so they are captured by
        // value. The 1 is the number of the first fragment; multimedia transfers count from 0.
        d.effects.push_back([uid, fragmentNo, fragmentCount, header, bytes](CardState& s) {
            s.imageGroups[uid].Add(fragmentNo, 1, fragmentCount, header, bytes);
        });
        if (record.value("last", false)) {
            // TakeFrame checks this group after the effects have run, since the last fragment is
            // itself added by an effect.
            d.completesImageGroup = uid;
        } else if (d.form == FrameForm::Standard) {
            // The card answers an image group once its last fragment is in.
            d.reply.kind = ReplyShape::Kind::None;
        }
    }
}

void ClockEffect(const Json& fields, Decoded& d) {
    if (const Json* clock = Member(fields, "clock")) {
        d.effects.push_back([clock = clock->get<std::string>()](CardState& s) { s.clock = clock; });
    }
}

// What a standard command (or the RS485 code that carries the same payload) changes.
void CommandEffects(int command, const Json& fields, const std::vector<std::vector<std::uint8_t>>& planes, Decoded& d) {
    // Nothing touches the state here; each case only queues effects. A command without a case,
    // such as the -1 from CommandOfRs485Code, queues none.
    switch (command) {
        case commands::kStartPlay:
            d.effects.push_back([](CardState& s) { s.screenOn = true; });
            break;
        case commands::kStopPlay:
            d.effects.push_back([](CardState& s) { s.screenOn = false; });
            break;
        case commands::kPlayShowPage:
            d.effects.push_back([page = Int(fields, "page")](CardState& s) { s.page = page; });
            break;
        case commands::kRelay:
            RelayEffects(fields, d);
            break;
        case commands::kBrightness:
            d.effects.push_back([option = Int(fields, "option"), level = Int(fields, "level")](CardState& s) {
                s.brightnessOption = option;
                s.brightnessLevel = level;
            });
            break;
        case commands::kContent:
            ContentEffects(fields, planes, d);
            break;
        case commands::kProgramIndex:
            d.effects.push_back([program = fields.at("program")](CardState& s) { s.program = program; });
            break;
        case commands::kCoordinateText:
            d.effects.push_back([fields](CardState& s) { PushKept(s.coordinateTexts, fields, 20); });
            break;
        case commands::kTimeCheck:
            ClockEffect(fields, d);
            break;
        case commands::kLineUp:
            d.effects.push_back([window = Int(fields, "window"), fields](CardState& s) { s.lines[window] = fields; });
            break;
        case commands::kCollectedData:
            for (const Json& value : fields.at("values")) {
                // One effect for each value, stored by type number: a later value of the same type
                // replaces the earlier one, and types the frame does not name stay.
                d.effects.push_back([type = Int(value, "type_no"), value](CardState& s) { s.collected[type] = value; });
            }
            break;
        case commands::kPlayImageGroup:
            d.effects.push_back([fields](CardState& s) { s.imagePlay = fields; });
            break;
        case commands::kVoice:
            d.effects.push_back([spoken = fields.value("text", "")](CardState& s) { PushKept(s.voice, spoken, 20); });
            break;
        case commands::kMultimediaShort:
        case commands::kMultimediaLong: {
            // What differs from fragment to fragment is taken out, so the header holds only what
            // describes the transfer.
            Json header = fields;
            for (const char* key : {"fragment_no", "fragment_bytes", "fragment_count", "sub_command"})
                header.erase(key);
            header["form"] = command == commands::kMultimediaLong ? "long" : "short";
            const unsigned number = fields.value("fragment_no", 0u), count = fields.value("fragment_count", 0u);
            std::vector<std::uint8_t> bytes = planes.empty() ? std::vector<std::uint8_t>{} : planes.front();
            d.effects.push_back([header, number, count, bytes](CardState& s) {
                // The card holds one multimedia transfer at a time. Fragment 0 makes Add start it
                // afresh, whatever was there before.
                if (!s.multimedia) s.multimedia.emplace();
                s.multimedia->Add(number, 0, count, header, bytes);
            });
            break;
        }
        default:
            break;
    }
}

// Commands without a reply command of their own are answered with the general acknowledgement.
std::uint8_t StandardReplyCommand(int command) {
    switch (command) {
        case commands::kContent:
            return replies::kContent;
        case commands::kVoice:
            return replies::kVoice;
        case commands::kMultimediaShort:
            return replies::kMultimediaShort;
        case commands::kMultimediaLong:
            return replies::kMultimediaLong;
        default:
            return replies::kAcknowledge;
    }
}

// The standard command whose payload an RS485 code carries.
int CommandOfRs485Code(int code, const Json& fields) {
    switch (code) {
        case rs485_codes::kRelay:
            return commands::kRelay;
        case rs485_codes::kTimeCheck:
            return commands::kTimeCheck;
        case rs485_codes::kPlayImageGroup:
            return commands::kPlayImageGroup;
        case rs485_codes::kPlayShowPage:
            return commands::kPlayShowPage;
        case rs485_codes::kCollectedData:
            return commands::kCollectedData;
        // A content code wraps a whole standard frame, whose command is written as hexadecimal
        // text: "2A" and "0x2A" both give 42. Without that text the result is -1, which changes
        // nothing.
        case rs485_codes::kContent: {
            const Json* frame = Member(fields, "frame");
            const Json* command = frame ? Member(*frame, "command") : nullptr;
            return command ? static_cast<int>(std::strtol(command->get<std::string>().c_str(), nullptr, 16)) : -1;
        }
        default:
            return -1;
    }
}

// Callers leave before they set a reply shape, so the card stays silent, and TakeFrame sees the
// flag and runs no effects.
void Ignore(Decoded& d, const std::string& what, const std::string& own) {
    d.ignored = true;
    d.name = "frame for another card";
    d.summary = what + ", not this card's " + own;
}

}  // namespace

Decoded DecodeFrame(FrameForm form, std::span<const std::uint8_t> frame, const DecodeOptions& options) {
    Decoded d;
    // Only the base part is assigned; the reply, the effects and the flag keep their defaults
    // until the form is handled below.
    static_cast<framereader::FrameReading&>(d) = framereader::ReadFrame(form, frame);
    if (!d.ok()) return d;
    const Json& f = d.fields;
    switch (form) {
        case FrameForm::Standard:
            // The reply must be set before CommandEffects, which turns it back to None for an
            // image fragment that is not the last.
            d.reply.kind = ReplyShape::Kind::Standard;
            d.reply.command = StandardReplyCommand(d.command);
            d.reply.acceptWithO = d.command == commands::kVoice;
            CommandEffects(d.command, f, d.planes, d);
            break;
        case FrameForm::Rs485: {
            const std::string own = framereader::Rs485AddressText(options.ownAddress);
            const std::string address = f.value("address", "");
            if (!options.anyAddress && address != own) {
                Ignore(d, "RS485 " + HexByte(static_cast<unsigned>(d.command)) + " for address " + address, own);
                break;
            }
            d.reply.kind = ReplyShape::Kind::Short;
            // The answer repeats the RS485 code itself, not the standard command it is mapped to
            // below.
            d.reply.command = static_cast<std::uint8_t>(d.command);
            d.reply.formByte = 0x98;
            const int command = CommandOfRs485Code(d.command, f);
            // For content the fields to read are those of the wrapped frame; for the other codes
            // they lie directly in f.
            CommandEffects(command, d.command == rs485_codes::kContent ? f.at("frame") : f, d.planes, d);
            break;
        }
        case FrameForm::Rs485Voice: {
            const int address = Int(f, "address");
            // The short voice form has a single address number, so it is compared with the last of
            // the eight address bytes. With the default address that is 1.
            if (!options.anyAddress && address != options.ownAddress[7]) {
                Ignore(d, "RS485 voice for address " + std::to_string(address), std::to_string(options.ownAddress[7]));
                break;
            }
            d.reply.kind = ReplyShape::Kind::VoiceShort;
            d.reply.address = static_cast<std::uint8_t>(address);
            CommandEffects(commands::kVoice, f, d.planes, d);
            break;
        }
        case FrameForm::BarContent: {
            const int address = Int(f, "address");
            d.reply.kind = ReplyShape::Kind::Short;
            d.reply.formByte = bar_screen_codes::kContent;
            d.reply.command = static_cast<std::uint8_t>(address);
            d.effects.push_back([address, f](CardState& s) {
                // New content replaces the whole entry, but settings from an earlier settings
                // frame must outlive it. They are copied first because the pointer leads into bar,
                // which the assignment overwrites.
                Json& bar = s.barScreens[address];
                const Json* settings = Member(bar, "settings");
                Json kept = settings ? *settings : Json();
                bar = f;
                if (!kept.is_null()) bar["settings"] = kept;
            });
            break;
        }
        case FrameForm::BarSettings: {
            const int address = Int(f, "address");
            d.reply.kind = ReplyShape::Kind::Short;
            d.reply.formByte = bar_screen_codes::kSettings;
            d.reply.command = static_cast<std::uint8_t>(address);
            // Only the settings key is written, so content already shown on this bar screen stays;
            // the entry is created if there is none.
            d.effects.push_back([address, f](CardState& s) { s.barScreens[address]["settings"] = f; });
            break;
        }
    }
    return d;
}

// Effects run in the order they were queued. If the image group this frame ends is incomplete, the
// result is still true, so a caller must ask ok() again before it accepts the frame; the other
// effects are not undone.
bool TakeFrame(Decoded& d, CardState& state) {
    const bool taken = d.ok() && !d.ignored;
    if (!taken) return false;
    for (auto& effect : d.effects) effect(state);
    if (!d.completesImageGroup.empty()) {
        const auto group = state.imageGroups.find(d.completesImageGroup);
        if (group != state.imageGroups.end() && !group->second.complete()) {
            // The reason is built before the erase, which destroys the group. Image fragments
            // count from 1, hence Flaw(1).
            d.errors.push_back("image group " + d.completesImageGroup + " refused: " + group->second.Flaw(1));
            state.imageGroups.erase(group);
        }
    }
    return true;
}

}  // namespace cardpanel
