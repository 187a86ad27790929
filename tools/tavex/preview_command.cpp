// SPDX-License-Identifier: Apache-2.0
#include "preview_command.h"

#include <cstdio>
#include <map>
#include <set>

#include "arguments.h"
#include "cardpanel/card_display.h"
#include "cardpanel/png_file.h"
#include "cardpanel/unifont.h"
#include "command_run.h"
#include "outcome.h"
#include "preview_card.h"
#include "subcommand.h"
#include "tavex.h"

namespace tavexcli {
namespace {

// The virtual card's own limits for a panel and its picture.
constexpr int kMaxSide = 4096;
constexpr int kMaxScale = 32;
// The stand-in card answers at once; a large group still takes it a moment.
constexpr const char* kNetworkTimeOutMs = "5000";
// On a serial line the library reads on until the line is silent for a fifth of it.
constexpr const char* kSerialTimeOutMs = "300";

// What ParseWords found, with the defaults for options not given. colourMode is 0, 1 or 2 and
// later indexes kColourNames in Preview; standIn matters only to subcommands that can use the
// network.
struct PreviewOptions {
    std::string png;
    int width = 192;
    int height = 64;
    int colourMode = 0;
    int scale = 1;
    std::string font;
    std::string standIn = "127.0.0.1";
    std::vector<std::string> command;  // the subcommand and its words
};

// Ends the parse or the preview by exception; RunPreview prints the reason and returns kExitUsage.
// Being noreturn, it lets callers carry on without an else.
[[noreturn]] void Refuse(const std::string& why) { throw UsageError(why); }

// std::stoi stops quietly at the first character that is no digit, so the count it used is
// compared with the whole text: "12x" uses 2 of 3 characters and is refused. Text with no number,
// or one too big for int, throws and is refused through used = 0.
int ParseInt(const std::string& option, const std::string& text, int low, int high) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size() || value < low || value > high) {
        Refuse("--" + option + " " + text + " is not a number from " + std::to_string(low) + " to " +
               std::to_string(high));
    }
    return value;
}

// Takes the preview's own options out of the words, wherever they stand before "--".
PreviewOptions ParseWords(const std::vector<std::string>& words) {
    // A "--" word falls into one of three groups: kOwn is taken here, kLine is refused because
    // Preview supplies the line itself, and anything else is left for the subcommand to judge.
    static const std::set<std::string> kOwn = {"png", "panel", "panel-colour", "panel-scale", "panel-font", "stand-in"};
    static const std::set<std::string> kLine = {"ip",     "udp",  "tcp",   "server", "wait",    "com",
                                                "device", "baud", "rs485", "local",  "timeout", "retries"};
    PreviewOptions o;
    std::map<std::string, std::string> own;
    bool options = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (options && w == "--") {
            options = false;
            // The "--" is passed on because the subcommand needs it too. From here on even a word
            // such as "--png" belongs to the command.
            o.command.push_back(w);
            continue;
        }
        if (!options || w.rfind("--", 0) != 0) {
            o.command.push_back(w);
            continue;
        }
        const std::size_t eq = w.find('=');
        // For "--panel=96x16" the "=" is at 7, so 5 characters from position 2 give "panel";
        // without "=" the name runs to the end.
        const std::string name = w.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        if (kLine.count(name)) Refuse("--" + name + ": preview sends to a card of its own; give no line");
        if (!kOwn.count(name)) {
            // If this option has its value in a separate word, the next turn passes that word on
            // as well, so the two stay together and in order.
            o.command.push_back(w);
            continue;
        }
        if (own.count(name)) Refuse("--" + name + " given twice");
        if (eq != std::string::npos) {
            own[name] = w.substr(eq + 1);
        } else if (i + 1 < words.size()) {
            // The next word is the value whatever it looks like, and the increment keeps the loop
            // from reading it again.
            own[name] = words[++i];
        } else {
            Refuse("--" + name + " needs a value");
        }
    }
    if (!own.count("png")) Refuse("no picture: give --png FILE");
    o.png = own["png"];
    if (own.count("panel")) {
        const std::string& p = own["panel"];
        // "96x16" splits at 2 into 96 and 16. Only the first "x" counts, so "96x16x2" leaves
        // "16x2" as the height, which ParseInt refuses.
        const std::size_t x = p.find('x');
        if (x == std::string::npos) Refuse("--panel " + p + " is not WIDTHxHEIGHT");
        o.width = ParseInt("panel", p.substr(0, x), 1, kMaxSide);
        o.height = ParseInt("panel", p.substr(x + 1), 1, kMaxSide);
    }
    if (own.count("panel-colour")) {
        static const std::map<std::string, int> kColours = {{"single", 0}, {"double", 1}, {"full", 2}};
        const auto found = kColours.find(own["panel-colour"]);
        if (found == kColours.end()) Refuse("--panel-colour " + own["panel-colour"] + " is not single, double or full");
        o.colourMode = found->second;
    }
    if (own.count("panel-scale")) o.scale = ParseInt("panel-scale", own["panel-scale"], 1, kMaxScale);
    o.font = own.count("panel-font") ? own["panel-font"] : cardpanel::Unifont::DefaultPath();
    if (own.count("stand-in")) o.standIn = own["stand-in"];
    // The preview's own options are already gone, so they may stand before the subcommand; an
    // option of the subcommand's own may not, since the first word left has to be its name.
    if (o.command.empty() || o.command.front().rfind("-", 0) == 0) Refuse("no SUBCOMMAND to preview");
    return o;
}

int Preview(const PreviewOptions& o) {
    const std::string name = o.command.front();
    const Subcommand* s = FindSubcommand(name);
    if (s == nullptr || name == "preview" || s->lines == kCardServer)
        Refuse(name + " puts nothing on a panel to preview");
    cardpanel::Unifont font;
    if (!font.Load(o.font))
        std::fprintf(stderr, "tavex preview: no unifont glyphs in %s; texts are drawn as boxes\n", o.font.c_str());
    cardpanel::CardDisplay display({o.width, o.height, o.colourMode}, font);
    PreviewCard card(display);
    std::vector<std::string> words(o.command.begin() + 1, o.command.end());
    // The line goes before the subcommand's own words, which may end with "--" and texts.
    std::vector<std::string> line;
    std::string error;
    // A subcommand that can use both kinds of line is previewed over UDP; the pseudo-terminal is
    // for those without the network.
    if (s->lines & kNetwork) {
        if (!card.ListenUdp(o.standIn, error)) Refuse(error + " (--stand-in ADDR names another loopback address)");
        line = {"--ip", o.standIn, "--local", o.standIn + ":0", "--timeout", kNetworkTimeOutMs};
    } else {
        std::string device;
        if (!card.OpenSerial(device, error)) {
            std::fprintf(stderr, "tavex preview: %s\n", error.c_str());
            return TAVEX_RESULT_FAILED;
        }
        line = {"--device", device, "--timeout", kSerialTimeOutMs};
    }
    words.insert(words.begin(), line.begin(), line.end());
    // The card has to be serving before the command sends its first frame, and stopped before the
    // display is read: Stop joins the thread, so Picture, framesTaken and Listed below have the
    // display to themselves.
    card.Start();
    const Outcome outcome = RunSubcommand(name, words);
    card.Stop();
    // Without a confirmed result no picture is written, so an existing PNG file stays as it was.
    if (outcome.status != TAVEX_RESULT_CONFIRMED) return Report(outcome, false);
    const cardpanel::Image picture = display.Picture(o.scale);
    const std::vector<std::uint8_t> png = cardpanel::EncodePng(picture);
    if (!cardpanel::ReplaceFile(o.png, png.data(), png.size())) {
        std::fprintf(stderr, "tavex preview: cannot write %s\n", o.png.c_str());
        return kExitNoInput;
    }
    // In the order of the numbers that kColours gives in ParseWords; the two have to change
    // together.
    static const char* const kColourNames[] = {"single", "double", "full"};
    std::printf("%s: %dx%d %s colour, %d frame%s\n", o.png.c_str(), o.width, o.height, kColourNames[o.colourMode],
                display.framesTaken(), display.framesTaken() == 1 ? "" : "s");
    for (const std::string& value : display.Listed()) std::printf("  %s\n", value.c_str());
    return 0;
}

}  // namespace

// Help is recognised only as the first word. Asking for it returns 0, while giving no words prints
// the same text but returns kExitUsage.
int RunPreview(const std::vector<std::string>& words) {
    if (words.empty() || words.front() == "--help" || words.front() == "-h") {
        const Subcommand* s = FindSubcommand("preview");
        std::printf("usage: tavex %s\n%s", s->synopsis.c_str(), s->details.c_str());
        return words.empty() ? kExitUsage : 0;
    }
    try {
        return Preview(ParseWords(words));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tavex preview: %s\n", e.what());
        return kExitUsage;
    }
}

}  // namespace tavexcli
