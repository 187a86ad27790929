// SPDX-License-Identifier: Apache-2.0
#include "program_file.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "arguments.h"
#include "gbk_text.h"
#include "input_file.h"
#include "tavex.h"

namespace tavexcli {
namespace {

// Raised inside the parser; the reader adds the file and line.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits one line into words at spaces, tabs and carriage returns, the last so that files with
// CRLF line ends read the same. Quotes group characters and are dropped, so text "a b" uid=4 gives
// three words: text, a b and uid=4. A quote may also open inside a word, and "" gives an empty
// word rather than none. A blank or comment line gives an empty list.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // Tested only where a word would begin, so the "#" in a#b or in "#1" is kept as text.
        if (line[i] == '#') break;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t' && line[i] != '\r'))) {
            const char c = line[i++];
            if (c == '"') {
                quoted = !quoted;
            } else if (quoted && c == '\\' && i < line.size()) {
                // Inside quotes a backslash makes the next character literal, which is how a quote
                // gets into a text. Outside quotes it is an ordinary character.
                word += line[i++];
            } else {
                word += c;
            }
        }
        // Each line is split on its own, so a quoted text cannot run on to the next one.
        if (quoted) throw LineError("a quote is not closed");
        words.push_back(word);
    }
    return words;
}

// key=value words after the positional ones.
class Settings {
public:
    // Reads the words from index first on and refuses any key not in known, so a misspelt setting
    // is reported instead of leaving its default in force. Only the first "=" separates, so a
    // value may contain more of them. A key given twice keeps the later value.
    Settings(const std::vector<std::string>& words, std::size_t first, const std::vector<std::string>& known) {
        for (std::size_t i = first; i < words.size(); ++i) {
            const std::size_t eq = words[i].find('=');
            if (eq == std::string::npos) throw LineError("unexpected \"" + words[i] + "\" (settings are key=value)");
            const std::string key = words[i].substr(0, eq);
            bool ok = false;
            for (const auto& k : known) ok = ok || k == key;
            if (!ok) throw LineError("unknown setting " + key);
            values_[key] = words[i].substr(eq + 1);
        }
    }
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    // The fallback is returned as it is; only a number written in the file is checked against the
    // range.
    int Int(const std::string& key, int fallback, const ArgumentRange& range) const {
        const auto it = values_.find(key);
        return it == values_.end() ? fallback : Number(it->second, range, key);
    }
    // One range for each number, in order.
    std::vector<int> List(const std::string& key, const std::vector<int>& fallback,
                          const std::vector<ArgumentRange>& ranges) const {
        const auto it = values_.find(key);
        if (it == values_.end()) return fallback;
        std::vector<int> out;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = it->second.find(',', start);
            // Keeps the index within ranges when too many numbers are given: with three ranges, a
            // fourth number is checked against the third. The count itself is refused after the
            // loop. ranges must not be empty.
            const std::size_t n = std::min(out.size(), ranges.size() - 1);
            // After the last comma, comma is npos and the length becomes huge, which substr cuts
            // to the end of the text. "9,1,3" gives 9, 1 and 3 this way, and an empty piece goes
            // to Number as well.
            out.push_back(Number(it->second.substr(start, comma - start), ranges[n], key));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // The fallback's length decides how many numbers are required, so SendProgram can index
        // the lists without checking them.
        if (out.size() != fallback.size()) {
            throw LineError(key + " takes " + std::to_string(fallback.size()) + " numbers joined by \",\"");
        }
        return out;
    }

    // Turns the UsageError of the command-line parser into a LineError, so that ReadProgramFile
    // can put the file and line in front of it. ParseLine uses it directly for positional numbers.
    static int Number(const std::string& text, const ArgumentRange& range, const std::string& what) {
        try {
            return ParseInt(text, range, what);
        } catch (const UsageError& e) {
            throw LineError(e.what());
        }
    }

private:
    std::map<std::string, std::string> values_;
};

// Checks only the lower bound, which makes the positional indexes that follow valid. Words beyond
// it are left to Settings or, for page and area, to a check of their own.
void Expect(const std::vector<std::string>& words, std::size_t count, const char* form) {
    if (words.size() < count) throw LineError(std::string("expected ") + form);
}

std::string Gbk(const std::string& text) {
    try {
        return ToGbk(text, "text");
    } catch (const UsageError& e) {
        throw LineError(e.what());
    }
}

// Builds one template from a line whose first word is its kind; w must not be empty, which
// ReadProgramFile ensures. Each branch fills the fields its kind uses, and the rest keep the
// defaults of ProgramTemplate. Relative image paths are resolved against base.
ProgramTemplate ParseTemplate(const std::vector<std::string>& w, const std::filesystem::path& base) {
    ProgramTemplate t{};
    const std::string& kind = w[0];
    if (kind == "text") {
        Expect(w, 2, "text \"TEXT\" [uid=N colour-mode=N head=A,B,C extra=A,B,C]");
        const Settings s(w, 2, {"uid", "colour-mode", "head", "extra"});
        t.kind = ProgramTemplate::Kind::Text;
        t.text = Gbk(w[1]);
        if (t.text.empty()) throw LineError("the text is empty");
        // Measured after the conversion because the limit is in GBK bytes: a common Chinese
        // character counts 2 here though it takes 3 in the UTF-8 file.
        if (t.text.size() > TAVEX_PROGRAM_TEXT_MAX_BYTES) {
            throw LineError("the text is longer than " + std::to_string(TAVEX_PROGRAM_TEXT_MAX_BYTES) +
                            " bytes in GBK");
        }
        t.uid = s.Int("uid", 1, RangeOf("AddTemplate_InternalText", "uid"));
        t.colourMode = s.Int("colour-mode", 0, RangeOf("AddTemplate_InternalText", "colourMode"));
        t.head = s.List("head", {9, 1, 1},
                        {RangeOf("AddTemplate_InternalText", "p1"), RangeOf("AddTemplate_InternalText", "p2"),
                         RangeOf("AddTemplate_InternalText", "p3")});
        t.extra = s.List("extra", {3, 1, 3},
                         {RangeOf("AddTemplate_InternalText", "p4"), RangeOf("AddTemplate_InternalText", "p5"),
                          RangeOf("AddTemplate_InternalText", "p6")});
    } else if (kind == "value") {
        Expect(w, 2, "value \"NAME\" type=N [colour-mode=N extra=A,B,C]");
        const Settings s(w, 2, {"type", "colour-mode", "extra"});
        // The type has no sensible default, so it is required, and the fallback of 0 passed below
        // is never used.
        if (!s.Has("type")) throw LineError("value needs type=N");
        t.kind = ProgramTemplate::Kind::Value;
        t.text = Gbk(w[1]);
        t.typeNo = s.Int("type", 0, RangeOf("AddTemplate_CollectData", "typeNo"));
        t.colourMode = s.Int("colour-mode", 0, RangeOf("AddTemplate_CollectData", "colourMode"));
        // These defaults differ from the 3, 1, 3 that ProgramTemplate starts with, so they have to
        // be given here. The same goes for the "line" kind below.
        t.extra = s.List("extra", {1, 1, 1},
                         {RangeOf("AddTemplate_CollectData", "c1"), RangeOf("AddTemplate_CollectData", "c2"),
                          RangeOf("AddTemplate_CollectData", "c3")});
    } else if (kind == "datetime") {
        const Settings s(w, 1, {"uid", "colour-mode", "layout", "head3"});
        t.kind = ProgramTemplate::Kind::DateTime;
        t.uid = s.Int("uid", 1, RangeOf("AddTemplate_DateTime", "uid"));
        t.colourMode = s.Int("colour-mode", 0, RangeOf("AddTemplate_DateTime", "colourMode"));
        static const std::vector<ArgumentRange> kLayout = {
            RangeOf("AddTemplate_DateTime", "d1"), RangeOf("AddTemplate_DateTime", "d2"),
            RangeOf("AddTemplate_DateTime", "d3"), RangeOf("AddTemplate_DateTime", "d4"),
            RangeOf("AddTemplate_DateTime", "d5"), RangeOf("AddTemplate_DateTime", "d6"),
            RangeOf("AddTemplate_DateTime", "d7"), RangeOf("AddTemplate_DateTime", "d8"),
            RangeOf("AddTemplate_DateTime", "d9"), RangeOf("AddTemplate_DateTime", "d10")};
        // The structure's own ten defaults serve as the fallback, so they also make ten the
        // required count, matching the ten ranges in kLayout.
        t.layout = s.List("layout", t.layout, kLayout);
        t.head3 = s.Int("head3", 0, RangeOf("AddTemplate_DateTime", "d11"));
    } else if (kind == "images") {
        Expect(w, 2, "images FILE[,FILE...] [uid=N colour-mode=N head=A,B,C]");
        const Settings s(w, 2, {"uid", "colour-mode", "head"});
        t.kind = ProgramTemplate::Kind::Images;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = w[1].find(',', start);
            const std::string piece = w[1].substr(start, comma - start);
            if (piece.empty()) throw LineError("an image path is empty");
            // With the description in show/p.txt, "logo.bmp,arrow.png" becomes
            // "show/logo.bmp,show/arrow.png". For a description named without a directory base is
            // empty, and the path stays relative to the working directory. Since the comma
            // separates the paths, a file name cannot contain one.
            const std::filesystem::path file =
                std::filesystem::path(piece).is_absolute() ? std::filesystem::path(piece) : base / piece;
            CheckReadableFile(file.string(), "the image");
            if (!t.text.empty()) t.text += ',';
            t.text += file.string();
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        t.uid = s.Int("uid", 1, RangeOf("AddTemplate_ImageGroup", "uid"));
        t.colourMode = s.Int("colour-mode", 0, RangeOf("AddTemplate_ImageGroup", "colourMode"));
        t.head = s.List("head", {9, 1, 1},
                        {RangeOf("AddTemplate_ImageGroup", "p1"), RangeOf("AddTemplate_ImageGroup", "p2"),
                         RangeOf("AddTemplate_ImageGroup", "p3")});
    } else if (kind == "line") {
        Expect(w, 2, "line \"TEXT\" [head3=N extra=A,B,C first=N]");
        const Settings s(w, 2, {"head3", "extra", "first"});
        t.kind = ProgramTemplate::Kind::Line;
        t.text = Gbk(w[1]);
        // Defaults to 1 here, whereas the structure and the "datetime" kind use 0.
        t.head3 = s.Int("head3", 1, RangeOf("AddTemplate_LineUp", "a3"));
        t.extra = s.List("extra", {0, 1, 2},
                         {RangeOf("AddTemplate_LineUp", "a4"), RangeOf("AddTemplate_LineUp", "a5"),
                          RangeOf("AddTemplate_LineUp", "a6")});
        t.first = s.Int("first", 1, RangeOf("AddTemplate_LineUp", "a7"));
    } else {
        throw LineError("unknown line \"" + kind + "\" (page, area, text, value, datetime, images, line)");
    }
    return t;
}

// Applies one line to the program built so far. The only parser state is the program itself: an
// area goes to its last page and a template to that page's last area, so the order of the lines
// carries the structure.
void ParseLine(const std::vector<std::string>& w, const std::filesystem::path& base, ProgramDescription& program) {
    if (w[0] == "page") {
        Expect(w, 4, "page NUMBER START END, e.g. page 1 00:00 24:00");
        if (w.size() > 4) throw LineError("unexpected \"" + w[4] + "\"");
        ProgramPage page;
        page.number = Settings::Number(w[1], RangeOf("AddShowPage", "pageNo"), "the page number");
        // The library calls in SendProgram name a page by its number alone, so two pages with one
        // number could not be told apart.
        for (const auto& p : program.pages) {
            if (p.number == page.number) throw LineError("page " + w[1] + " is described twice");
        }
        // Both times are kept as typed; nothing here checks their form.
        page.start = w[2];
        page.end = w[3];
        program.pages.push_back(page);
        return;
    }
    if (program.pages.empty()) throw LineError("\"" + w[0] + "\" before the first page");
    ProgramPage& page = program.pages.back();
    if (w[0] == "area") {
        Expect(w, 5, "area X Y WIDTH HEIGHT");
        if (w.size() > 5) throw LineError("unexpected \"" + w[5] + "\"");
        // Catches an empty area when another one follows on the same page. The last area of a page
        // has no successor, so ReadProgramFile checks it at the end.
        if (!page.areas.empty() && page.areas.back().templates.empty()) {
            throw LineError("the area before has no template");
        }
        ProgramArea area;
        // The program index carries x and width in units of 8 pixels, three digits each.
        area.x = Settings::Number(w[1], RangeOf("AddArea", "x"), "X");
        area.y = Settings::Number(w[2], RangeOf("AddArea", "y"), "Y");
        area.width = Settings::Number(w[3], RangeOf("AddArea", "width"), "WIDTH");
        area.height = Settings::Number(w[4], RangeOf("AddArea", "height"), "HEIGHT");
        page.areas.push_back(area);
        return;
    }
    // A new page starts without areas, so it cannot go on using the last area of the page before.
    if (page.areas.empty()) throw LineError("\"" + w[0] + "\" before the page's first area");
    page.areas.back().templates.push_back(ParseTemplate(w, base));
}

}  // namespace

ProgramDescription ReadProgramFile(const std::string& path) {
    std::istringstream in(ReadInputFile(path, kMaxDescriptionBytes, "the program description"));
    const std::filesystem::path base = std::filesystem::path(path).parent_path();
    ProgramDescription program;
    std::string text;
    // Blank and comment lines are counted too, so the number in an error is the one an editor
    // shows, as in "p.txt:3: why".
    for (int number = 1; std::getline(in, text); ++number) {
        try {
            const auto words = SplitWords(text);
            if (!words.empty()) ParseLine(words, base, program);
        } catch (const LineError& e) {
            throw InputError(kExitDataError, path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    if (program.pages.empty()) throw InputError(kExitDataError, path + ": no page");
    // ParseLine has already refused empty areas in the middle of a page, so looking at the last
    // area is enough.
    for (const auto& page : program.pages) {
        if (page.areas.empty() || page.areas.back().templates.empty()) {
            throw InputError(kExitDataError, path + ": page " + std::to_string(page.number) +
                                                 (page.areas.empty() ? " has no area" : " ends with an empty area"));
        }
    }
    return program;
}

}  // namespace tavexcli
