// SPDX-License-Identifier: Apache-2.0
// The display program index (command 0x22): program number, then per page its start
// and end time and one 39-character record per template.
#include "framereader/payload_reader.h"

namespace framereader {
namespace {

// Empty text counts as not a number, so an empty field cannot slip through as digits.
bool Digits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return !text.empty();
}

}  // namespace

// Walks the text with one offset, at, which stands on the comma that opens a page or on the first
// character of a template record. The first malformed piece ends the reading with an error; the
// program goes into d.fields at the very end, so a half-read program is not shown.
void ReadProgramIndex(std::span<const std::uint8_t> payload, FrameReading& d) {
    d.name = "program index";
    const std::string text(payload.begin(), payload.end());
    // The size is tested as well, because substr(0, 9) of "12" would be two digits and pass
    // Digits.
    if (text.size() < 9 || !Digits(text.substr(0, 9))) {
        d.errors.push_back("program index does not start with a nine-digit program number");
        return;
    }
    Json program = Json::object();
    program["number"] = text.substr(0, 9);
    Json pages = Json::array();
    std::size_t at = 9;
    std::size_t templateCount = 0;
    while (at < text.size()) {
        if (text[at] != ',') {
            d.errors.push_back("program index: \",\" expected at " + std::to_string(at));
            return;
        }
        // With ",0800-1200." at offset 9 the dash is at 14 and the stop at 19, so start is "0800",
        // end is "1200" and the records begin at 20. The time texts themselves are not checked. A
        // missing dash is carried over as npos, which gives one error for both cases.
        const std::size_t dash = text.find('-', at + 1);
        const std::size_t stop = dash == std::string::npos ? dash : text.find('.', dash + 1);
        if (stop == std::string::npos) {
            d.errors.push_back("program index: page times at " + std::to_string(at) + " are not START-END.");
            return;
        }
        Json page = Json::object();
        page["start"] = text.substr(at + 1, dash - at - 1);
        page["end"] = text.substr(dash + 1, stop - dash - 1);
        Json templates = Json::array();
        at = stop + 1;
        while (at < text.size() && text[at] != ',') {
            if (text.size() - at < 39) {
                d.errors.push_back("program index: template record at " + std::to_string(at) + " is cut short");
                return;
            }
            const std::string record = text.substr(at, 39);
            // Layout of a record: 0..8 uid, 9 kind (not checked), 10..21 four three-digit numbers,
            // 22..37 fixed text, 38 the semicolon.
            const bool shape = Digits(record.substr(0, 9)) && Digits(record.substr(10, 12)) &&
                               record.compare(22, 16, "1000000000#01#10") == 0 && record[38] == ';';
            if (!shape) {
                d.errors.push_back("program index: template record \"" + record + "\" is malformed");
                return;
            }
            Json t = Json::object();
            t["uid"] = record.substr(0, 9);
            t["kind"] = record.substr(9, 1);
            // x and width are held in units of 8, so "004" gives 32, while y and height are taken
            // as they are. Digits has passed these characters, so stoi cannot throw.
            t["x"] = std::stoi(record.substr(10, 3)) * 8;
            t["y"] = std::stoi(record.substr(13, 3));
            t["width"] = std::stoi(record.substr(16, 3)) * 8;
            t["height"] = std::stoi(record.substr(19, 3));
            templates.push_back(std::move(t));
            ++templateCount;
            at += 39;
        }
        page["templates"] = std::move(templates);
        pages.push_back(std::move(page));
    }
    // Nine digits and nothing more skip the loop and end up here with no page.
    Check(d, "program", pages.size() > 0, "program index lists no page");
    program["pages"] = std::move(pages);
    d.summary = "program index " + program["number"].get<std::string>() + ": " +
                std::to_string(program["pages"].size()) + " page(s), " + std::to_string(templateCount) + " template(s)";
    d.fields["program"] = program;
}

}  // namespace framereader
