// SPDX-License-Identifier: Apache-2.0
#include "programs/program_index.h"

#include <cstdio>

namespace tavex {
namespace {

constexpr int kMaxIndexField = 999;

bool InField(int value) { return value >= 0 && value <= kMaxIndexField; }

void AppendNumber(std::string& out, const char* format, int value) {
    // Room for the longest int, -2147483648 with its terminator: 12 characters.
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    out += text;
}

}  // namespace

bool AreaFitsIndex(const ShowArea& area) {
    // The division drops the remainder: X = 7999 gives 999 and fits, 8000 gives 1000 and does not.
    return InField(area.X / 8) && InField(area.Y) && InField(area.Width / 8) && InField(area.Height);
}

std::string ProgramIndex(const PageList& pages, int programNumber) {
    std::string index;
    AppendNumber(index, "%09d", programNumber);
    for (const ShowPage& page : pages) {
        index += ',';
        index += page.StartTime;
        index += '-';
        index += page.EndTime;
        index += '.';
        for (const ShowArea& area : page.Areas) {
            for (const TemplateItem& item : area.Templates) {
                AppendNumber(index, "%09d", item.Uid);
                index += IsImageGroupKind(item.Kind) ? kTemplateImageGroup : item.Kind;
                AppendNumber(index, "%03d", area.X / 8);
                AppendNumber(index, "%03d", area.Y);
                AppendNumber(index, "%03d", area.Width / 8);
                AppendNumber(index, "%03d", area.Height);
                // 9 digits, 1 kind, 12 of geometry and these 17 characters make the 39 of
                // kIndexTemplateRecord.
                index += "1000000000#01#10;";
            }
        }
    }
    return index;
}

}  // namespace tavex
