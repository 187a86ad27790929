// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/panel_model.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string_view>

namespace cardpanel {
namespace {

// Turns the commands a card accepts into the picture its panel shows at a given moment. Apply
// folds a command into a few members (on or dark, chosen page, immediate content, clock), while
// received material stays in the CardState. Compose reads both and picks a dark screen, the
// immediate content or a program page, then lays a multimedia picture over it and puts the status
// lines first in the list. Apply has to run after the CardState took the same command, because it
// reads the program and the collected values from there. What cannot be drawn ends up as listed
// text.
const Json kNull;
// Field and Text return references, so a missing member needs an object that outlives the call;
// these two constants serve as that.
const std::string kNoText;

// A value that is no object counts as one without members, so lookups can be chained through
// absent levels without checks at the call sites.
const Json& Field(const Json& j, std::string_view key) {
    if (!j.is_object()) return kNull;
    const auto found = j.find(key);
    return found == j.end() ? kNull : *found;
}

// A member of another type, such as a number sent as a string, gives the fallback just as a
// missing one does.
long long Number(const Json& j, std::string_view key, long long fallback = 0) {
    const Json& v = Field(j, key);
    return v.is_number() ? v.get<long long>() : fallback;
}

// The reference points into `j` when the member is a string, so it must not be kept longer than
// `j` lives.
const std::string& Text(const Json& j, std::string_view key) {
    const Json& v = Field(j, key);
    return v.is_string() ? v.get_ref<const std::string&>() : kNoText;
}

// The elements of an array member (nothing when it is missing).
const Json& List(const Json& j, std::string_view key) {
    static const Json empty = Json::array();
    const Json& v = Field(j, key);
    return v.is_array() ? v : empty;
}

// Clamps while the value is still a long long, so a huge number from a frame ends at the limit
// instead of wrapping when narrowed to int.
int Clamp(long long v, int low, int high) { return static_cast<int>(std::clamp<long long>(v, low, high)); }

// "key=value, ..." of the members not in `skip`: the values the picture cannot show.
std::string Values(const Json& j, std::initializer_list<std::string_view> skip) {
    std::string out;
    if (!j.is_object()) return out;
    for (const auto& [key, value] : j.items()) {
        if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
        if (!out.empty()) out += ", ";
        // Strings are written bare, without JSON quotes; other values go through Dump.
        out += key + "=" + (value.is_string() ? value.get<std::string>() : framereader::Dump(value));
    }
    return out;
}

// Drops leading zeros for display: "0007" gives "7", while "000" and an empty text give "0".
// Lookups in the state use the UID as received, so this result is not a key.
std::string Uid(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// A name other than green or yellow, an empty one included, gives red, the colour every panel has.
std::uint8_t ColourByName(const std::string& name) {
    return name == "green" ? kGreen : name == "yellow" ? kYellow : kRed;
}

std::uint8_t BarColour(long long code) { return code == 2 ? kGreen : code == 3 ? kYellow : kRed; }

// Searches every page, not only the one on show, so material for a page that is currently hidden
// still counts as the program's. UIDs are compared as received, leading zeros included.
bool InProgram(const Json& program, const std::string& uid) {
    for (const Json& page : List(program, "pages"))
        for (const Json& t : List(page, "templates"))
            if (Text(t, "uid") == uid) return true;
    return false;
}

std::string Line(const std::string& head, const std::string& values) {
    return values.empty() ? head : head + ": " + values;
}

// The runs of a queue-calling line: its pieces in their colours.
std::vector<TextRun> LineRuns(const Json& line) {
    std::vector<TextRun> runs;
    for (const Json& piece : List(line, "pieces")) {
        runs.push_back({Text(piece, "text"), ColourByName(Text(piece, "colour"))});
    }
    return runs;
}

// Gives the card's time at `now`: the time last set plus the seconds since `setAt`, or the host's
// local time when the text is empty or does not yield six numbers.
std::tm CardTime(const std::string& clockText, PanelModel::Clock::time_point setAt, PanelModel::Clock::time_point now) {
    std::tm t{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!clockText.empty() &&
        std::sscanf(clockText.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) == 6) {
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        t.tm_sec = second;
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - setAt).count();
        // The set time is treated as UTC both ways, so the host's time zone and daylight saving
        // cannot shift it. The round trip also carries over: 23:59:50 plus 15 seconds becomes
        // 00:00:05 of the next day. A host clock that was turned back counts as no time elapsed.
        const std::time_t at = timegm(&t) + static_cast<std::time_t>(std::max<long long>(elapsed, 0));
        gmtime_r(&at, &t);
        return t;
    }
    const std::time_t at = PanelModel::Clock::to_time_t(now);
    localtime_r(&at, &t);
    return t;
}

std::string FormatTime(const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// Minutes since midnight, or -1 for text that is not a time. "08:05" gives 485 and "24:00" gives
// 1440; hour 24 with minutes is cut to 1440 as well.
int Minutes(const std::string& hhmm) {
    int h = 0, m = 0;
    char rest = 0;
    // The extra %c catches trailing characters: "08:05:00" fills three fields instead of two and
    // is refused.
    if (std::sscanf(hhmm.c_str(), "%d:%d%c", &h, &m, &rest) != 2 || h < 0 || h > 24 || m < 0 || m > 59) return -1;
    return std::min(h * 60 + m, 24 * 60);
}

}  // namespace

int CardMinuteOfDay(const std::string& clockText, PanelModel::Clock::time_point setAt,
                    PanelModel::Clock::time_point now) {
    const std::tm t = CardTime(clockText, setAt, now);
    return t.tm_hour * 60 + t.tm_min;
}

bool TimeRangeHolds(const std::string& start, const std::string& end, int minuteOfDay) {
    const int from = Minutes(start), to = Minutes(end);
    // A range with an unreadable end holds no minute, so its page is not picked by the clock.
    if (from < 0 || to < 0) return false;
    if (from < to) return minuteOfDay >= from && minuteOfDay < to;
    // Reached when the range crosses midnight: 22:00 to 06:00 is 1320 to 360 and holds 1380 and
    // 100, but not 720. Equal ends hold the whole day, since a minute is either at or after the
    // start or before it.
    return minuteOfDay >= from || minuteOfDay < to;
}

// Replaces the earlier immediate content as a whole; a caller that wants to add to it passes the
// old entries in again. The chosen page and a multimedia picture are left alone.
void PanelModel::TakeOver(std::string what, std::vector<SceneText> texts, std::vector<std::string> listed) {
    immediate_ = true;
    immediateWhat_ = std::move(what);
    immediateTexts_ = std::move(texts);
    immediateListed_ = std::move(listed);
}

// Leaves `immediateWhat_` as it was, so that text means something only while `immediate_` is true.
// The chosen page also stays; the callers decide about it.
void PanelModel::ReturnToProgram() {
    immediate_ = false;
    immediateTexts_.clear();
    immediateListed_.clear();
    multimedia_ = false;
}

// Dispatches on the command's name, except for the branch that takes any remaining command with a
// "records" member. A command that matches no branch changes nothing here.
void PanelModel::Apply(const Decoded& d, const CardState& state, Clock::time_point now) {
    const std::string& name = d.name;
    const Json& f = d.fields;
    const int width = config_.width, height = config_.height;
    if (name == "start playing") {
        on_ = true;
        ReturnToProgram();
    } else if (name == "stop playing") {
        // Only the flag changes. Commands that come while the panel is dark are still recorded,
        // but start playing drops immediate content and goes back to the program.
        on_ = false;
    } else if (name == "play show page") {
        chosenPage_ = static_cast<int>(Number(f, "page"));
        ReturnToProgram();
    } else if (name == "brightness") {
        brightness_ = static_cast<int>(Number(f, "level"));
    } else if (name == "program index") {
        // A page number chosen for the former program says nothing about the new one, so the time
        // ranges decide again.
        chosenPage_.reset();
        ReturnToProgram();
    } else if (name == "clock check") {
        clockText_ = Text(f, "clock");
        // The text and this moment belong together: CardTime adds the time elapsed since here to
        // the time set.
        clockSetAt_ = now;
    } else if (const Json* records = framereader::Member(f, "records")) {
        std::vector<SceneText> texts;
        std::vector<std::string> listed;
        int y = 0;
        for (const Json& r : *records) {
            // Material of a template of the program updates that template instead.
            if (InProgram(state.program, Text(r, "uid"))) continue;
            if (Text(r, "kind") == "1") {
                dateTimeItems_[Text(r, "uid")] =
                    Line("date-time item uid " + Uid(Text(r, "uid")) + " (no area: not drawn)",
                         Values(r, {"uid", "kind", "what", "record_bytes", "last", "variant", "sequence_no"}));
                // Keeps at most 20 items. The map is ordered by UID text, so the entry dropped is
                // the first in that order, whatever its age.
                if (dateTimeItems_.size() > 20) dateTimeItems_.erase(dateTimeItems_.begin());
            }
            if (Text(r, "kind") != "7") continue;
            const int w = Clamp(Number(r, "width"), 0, 65535 * 8), h = Clamp(Number(r, "height"), 0, 65535);
            texts.push_back(
                {"internal text uid " + Uid(Text(r, "uid")), {0, y, w, h}, {{Text(r, "text"), kRed}}, false});
            listed.push_back(Line(texts.back().what, Values(r, {"uid", "kind", "what", "text", "text_gbk", "width",
                                                                "height", "record_bytes", "last", "variant"})));
            // Stacks the batch: heights of 16 and 32 put the first text at row 0, the second at 16
            // and a third at 48.
            y += h;
        }
        // A batch that held only material for the program's templates, or only kinds not drawn
        // here, leaves the panel's current content in place.
        if (!texts.empty()) TakeOver("internal text", std::move(texts), std::move(listed));
    } else if (name == "collected data" || name == "collected data batch") {
        std::vector<SceneText> texts;
        std::vector<std::string> listed;
        int y = 0;
        // Rebuilt from all values collected so far, not just those of this command, so earlier
        // values stay on the panel. The map puts the rows in order of type number.
        for (const auto& [type, value] : state.collected) {
            const std::string what = "collected value type " + std::to_string(type);
            texts.push_back({what, {0, y, width, 16}, {{Text(value, "text"), kRed}}, false});
            listed.push_back(Line(what, Values(value, {"type_no", "text", "text_gbk"})));
            y += 16;
        }
        TakeOver("collected values", std::move(texts), std::move(listed));
    } else if (name == "coordinate text") {
        const int x = static_cast<int>(Number(f, "x")), y = static_cast<int>(Number(f, "y"));
        std::vector<SceneText> texts;
        std::vector<std::string> listed;
        // Consecutive coordinate texts add up, so the earlier ones are copied before TakeOver
        // replaces them. Both conditions are needed, since the name outlives a return to the
        // program.
        if (immediate_ && immediateWhat_ == "coordinate text") {
            texts = immediateTexts_;
            listed = immediateListed_;
        }
        const std::string what = "coordinate text at " + std::to_string(x) + "," + std::to_string(y);
        // The command names a position but no size, so the area runs to the panel's bottom-right
        // corner: x 100 on a panel 192 wide leaves 92. A position beyond the panel gives an empty
        // area.
        texts.push_back(
            {what, {x, y, std::max(width - x, 0), std::max(height - y, 0)}, {{Text(f, "text"), kRed}}, false});
        listed.push_back(Line(what, Values(f, {"x", "y", "text", "text_gbk"})));
        TakeOver("coordinate text", std::move(texts), std::move(listed));
    } else if (name == "bar-screen text") {
        const Json& screens = List(f, "screens");
        const int c = Clamp(Number(f, "chars_per_screen"), 0, 4096);
        // One row of 16 pixels per character, so 12 characters make an area 192 wide. With more
        // than one screen the text is flagged as longer than shown, which the renderer reports as
        // overflow even if the first screen fits.
        SceneText text{
            "bar-screen text to " + std::to_string(Number(f, "address")), {0, 0, 16 * c, 16}, {}, screens.size() > 1};
        // The mark is a run ahead of the first screen's text and shares its area, so it uses up
        // some of that width.
        if (!Text(f, "mark").empty()) text.runs.push_back({Text(f, "mark"), kGreen});
        std::vector<std::string> listed = {
            Line(text.what, Values(f, {"address", "text", "text_gbk", "screens", "mark"}))};
        for (std::size_t k = 0; k < screens.size(); ++k) {
            const Json& s = screens[k];
            if (k == 0) text.runs.push_back({Text(s, "text"), BarColour(Number(s, "colour"))});
            listed.push_back(
                Line("  screen " + std::to_string(k + 1) + (k == 0 ? "" : " (not shown)"), Values(s, {"text_gbk"})));
        }
        TakeOver("bar-screen text", {std::move(text)}, std::move(listed));
    } else if (name == "queue-calling line") {
        const std::string what = "line to window " + std::to_string(Number(f, "window"));
        TakeOver("queue-calling line", {{what, {0, 0, width, height}, LineRuns(f), false}},
                 {Line(what, Values(f, {"window", "text", "text_gbk", "pieces"}))});
    } else if (name.rfind("multimedia", 0) == 0) {
        // Only notes that a picture is to be shown; its data stays in the state, and
        // ComposeMultimedia reads it there each time.
        multimedia_ = true;
    }
}

// Fills the scene from one page of the program. It relies on `scene.outlines` being empty on
// entry, because that list also records which areas are taken.
void PanelModel::ComposeProgram(const CardState& state, Clock::time_point now, PanelScene& scene) const {
    const Json& pages = List(state.program, "pages");
    if (pages.size() == 0) {
        scene.showing = "no program";
        return;
    }
    const std::size_t count = pages.size();
    std::optional<std::size_t> shown;
    // A chosen number outside 1 to the page count cannot be shown, so the time ranges then decide.
    if (chosenPage_ && *chosenPage_ >= 1 && static_cast<std::size_t>(*chosenPage_) <= count) {
        shown = static_cast<std::size_t>(*chosenPage_ - 1);
    } else {
        const int minute = CardMinuteOfDay(clockText_, clockSetAt_, now);
        for (std::size_t i = 0; i < count && !shown; ++i) {
            const Json& p = pages[i];
            if (TimeRangeHolds(Text(p, "start"), Text(p, "end"), minute)) shown = i;
        }
    }
    // Formatted once, so every date-time template of the page shows the same second.
    const std::string clock = FormatTime(CardTime(clockText_, clockSetAt_, now));
    if (!shown) {
        scene.showing = "program: no page " +
                        (chosenPage_ ? std::to_string(*chosenPage_) + " (chosen)" : "holds the card's clock " + clock);
        return;
    }
    const Json& page = pages[*shown];
    scene.showing = "program page " + std::to_string(*shown + 1) + " of " + std::to_string(count) + " (" +
                    Text(page, "start") + "-" + Text(page, "end") + (chosenPage_ ? ", chosen" : "") + ")";
    for (const Json& t : List(page, "templates")) {
        // The limit of 2^20 keeps sums such as x plus width well inside int for the code that
        // clips and draws these areas.
        const Rect area{Clamp(Number(t, "x"), 0, 1 << 20), Clamp(Number(t, "y"), 0, 1 << 20),
                        Clamp(Number(t, "width"), 0, 1 << 20), Clamp(Number(t, "height"), 0, 1 << 20)};
        const std::string uid = Text(t, "uid"), kind = Text(t, "kind");
        const std::string what = "template uid " + Uid(uid) + " (kind " + kind + ")";
        // An area plays its templates in turn; the still picture is its first.
        if (std::find(scene.outlines.begin(), scene.outlines.end(), area) != scene.outlines.end()) {
            scene.listed.push_back(what + ": not shown, its area shows an earlier template");
            continue;
        }
        // The area is taken before its material is looked up, so a first template that has
        // received nothing still keeps later ones with the same rectangle off the picture. Areas
        // that merely overlap count as different.
        scene.outlines.push_back(area);
        const auto content = state.contents.find(uid);
        const Json* material = content != state.contents.end() ? &content->second : nullptr;
        if (kind == "7" && material) {
            scene.texts.push_back({what, area, {{Text(*material, "text"), kRed}}, false});
            scene.listed.push_back(
                Line(what, Values(*material, {"uid", "kind", "what", "text", "text_gbk", "width", "height",
                                              "record_bytes", "last", "variant", "sequence_no"})));
        } else if (kind == "1" && material) {
            scene.texts.push_back({what, area, {{clock, kRed}}, false});
            scene.listed.push_back(
                Line(what + ", the card's clock",
                     Values(*material, {"uid", "kind", "what", "record_bytes", "last", "variant", "sequence_no"})));
        } else if (kind == "6" && material) {
            // The fallback -1 keeps material without a type number from being taken for type 0.
            const auto value = state.collected.find(static_cast<int>(Number(*material, "type_no", -1)));
            if (value != state.collected.end())
                scene.texts.push_back({what, area, {{Text(value->second, "text"), kRed}}, false});
            scene.listed.push_back(
                Line(what + (value == state.collected.end() ? ", no value of its type yet" : ""),
                     Values(*material, {"uid", "kind", "what", "record_bytes", "last", "variant", "sequence_no"})));
        } else if (kind == "5" && material) {
            int row = 0;
            for (const auto& [window, line] : state.lines) {
                // Each line gets a row of 16 pixels in order of window number, and its area is
                // what remains below: an area 40 high gives heights of 40, 24, 8 and then 0.
                scene.texts.push_back({what + " window " + std::to_string(window),
                                       {area.x, area.y + row, area.width, std::max(area.height - row, 0)},
                                       LineRuns(line),
                                       false});
                row += 16;
            }
            scene.listed.push_back(Line(
                what, Values(*material, {"uid", "kind", "what", "record_bytes", "last", "variant", "sequence_no"})));
        } else if (kind == "8" && state.imageGroups.count(uid)) {
            const ImageTransfer& group = state.imageGroups.at(uid);
            // The mode is one less than the number of planes, so mode 0 is one plane and mode 2 is
            // three.
            const int planes = Clamp(Number(group.header, "colour_mode") + 1, 1, 3);
            const long long images = std::max<long long>(Number(group.header, "image_count", 1), 1);
            // Only the first image is drawn. A complete group of 2 images in 768 bytes gives 384
            // bytes each; the count is held at 1 or more, so the division is always defined.
            const std::size_t perImage = group.planes.size() / static_cast<std::size_t>(images);
            ScenePicture picture{what,
                                 area,
                                 planes,
                                 {group.planes.begin(), group.planes.begin() + static_cast<std::ptrdiff_t>(perImage)}};
            scene.pictures.push_back(std::move(picture));
            scene.listed.push_back(
                Line(what + ", image 1 of " + std::to_string(images) + (group.complete() ? "" : ", incomplete"),
                     Values(group.header, {"colour_mode", "image_count"})));
        } else {
            scene.listed.push_back(what + ": no material received");
        }
    }
}

void PanelModel::ComposeMultimedia(const CardState& state, PanelScene& scene) const {
    if (!state.multimedia) return;
    const ImageTransfer& m = *state.multimedia;
    const Json& h = m.header;
    const std::string received = std::to_string(m.fragmentsReceived) + " of " + std::to_string(m.fragmentCount) +
                                 " fragment(s)" + (m.complete() ? "" : ", incomplete");
    if (Text(h, "form") != "long") {
        // The short form names no area and no colours: its picture's shape is unknown.
        scene.listed.push_back(Line("multimedia (short form, no area named: not drawn), " + received, Values(h, {})));
        return;
    }
    ScenePicture picture;
    // The panel's own colour mode is the starting assumption, kept when the data does not divide
    // evenly into planes.
    picture.planeCount = config_.colourMode + 1;
    picture.area = {Clamp(Number(h, "x"), 0, 1 << 20), Clamp(Number(h, "y"), 0, 1 << 20),
                    Clamp(Number(h, "width"), 0, 1 << 20), Clamp(Number(h, "height"), 0, 1 << 20)};
    const std::size_t bits = m.planes.size() * 8;
    const std::size_t pixels =
        static_cast<std::size_t>(picture.area.width) * static_cast<std::size_t>(picture.area.height);
    // The planes received tell how many colours the host converted the picture to.
    if (pixels > 0 && bits % pixels == 0 && bits / pixels >= 1 && bits / pixels <= 3) {
        // For example, 64 by 32 is 2048 pixels, and 512 bytes are 4096 bits, which makes two
        // planes.
        picture.planeCount = static_cast<int>(bits / pixels);
    }
    picture.what = "multimedia";
    picture.planes = m.planes;
    scene.pictures.push_back(std::move(picture));
    scene.listed.push_back(Line("multimedia, " + received, Values(h, {})));
}

PanelScene PanelModel::Compose(const CardState& state, Clock::time_point now) const {
    PanelScene scene;
    scene.width = config_.width;
    scene.height = config_.height;
    scene.colourMode = config_.colourMode;
    scene.on = on_;
    scene.brightness = brightness_;
    if (!on_) {
        scene.showing = "screen off";
    } else if (immediate_) {
        scene.showing = immediateWhat_ + " (immediate)";
        scene.texts = immediateTexts_;
        for (const SceneText& t : immediateTexts_) {
            // The area of a coordinate text is only the rest of the panel from its position on,
            // not one the command named, so it gets no outline.
            if (immediateWhat_ != "coordinate text") scene.outlines.push_back(t.area);
        }
        scene.listed = immediateListed_;
    } else {
        ComposeProgram(state, now, scene);
    }
    // Comes after the main content so that the picture is drawn over the pictures already in the
    // scene. A dark panel shows none.
    if (on_ && multimedia_) ComposeMultimedia(state, scene);
    // Built last because `showing` is settled only by the branches above; the lines are then
    // inserted ahead of what those branches listed.
    std::vector<std::string> head = {"showing: " + scene.showing};
    if (brightness_ >= 0) {
        head.push_back("brightness level " + std::to_string(brightness_) +
                       (state.brightnessOption ? ", option " + std::to_string(*state.brightnessOption) : ""));
    }
    if (!state.imagePlay.is_null()) head.push_back(Line("play image group", Values(state.imagePlay, {})));
    for (const auto& [uid, line] : dateTimeItems_) head.push_back(line);
    scene.listed.insert(scene.listed.begin(), head.begin(), head.end());
    return scene;
}

// `overflow` runs parallel to `scene.texts`; a text without an entry counts as not overflowing, so
// an empty vector is allowed.
Json SceneToJson(const PanelScene& scene, const std::vector<bool>& overflow) {
    auto rect = [](Json& j, const Rect& r) {
        j["x"] = r.x;
        j["y"] = r.y;
        j["width"] = r.width;
        j["height"] = r.height;
    };
    Json j = Json::object();
    j["width"] = scene.width;
    j["height"] = scene.height;
    j["colour"] = scene.colourMode == 2 ? "full" : scene.colourMode == 1 ? "double" : "single";
    j["screen"] = scene.on ? "on" : "off";
    // A negative level means none was ever set and is written as null, which keeps it apart from
    // level 0.
    j["brightness"] = scene.brightness >= 0 ? Json(scene.brightness) : Json();
    j["showing"] = scene.showing;
    // Each array is filled through its reference before the next member is added to `j`. Keep that
    // order, as adding a member could move the others, depending on the container behind Json.
    Json& texts = j["texts"] = Json::array();
    for (std::size_t i = 0; i < scene.texts.size(); ++i) {
        const SceneText& t = scene.texts[i];
        Json item = Json::object();
        item["what"] = t.what;
        rect(item, t.area);
        std::string all;
        for (const TextRun& run : t.runs) all += run.utf8;
        item["text"] = all;
        item["overflow"] = i < overflow.size() && overflow[i];
        texts.push_back(std::move(item));
    }
    Json& pictures = j["pictures"] = Json::array();
    for (const ScenePicture& p : scene.pictures) {
        Json item = Json::object();
        item["what"] = p.what;
        rect(item, p.area);
        item["planes"] = p.planeCount;
        pictures.push_back(std::move(item));
    }
    Json& outlines = j["outlines"] = Json::array();
    for (const Rect& r : scene.outlines) {
        Json item = Json::object();
        rect(item, r);
        outlines.push_back(std::move(item));
    }
    Json& listed = j["listed"] = Json::array();
    for (const std::string& line : scene.listed) listed.push_back(line);
    return j;
}

}  // namespace cardpanel
