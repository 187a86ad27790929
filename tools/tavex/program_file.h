// SPDX-License-Identifier: Apache-2.0
// The display-program description file: pages, their areas and each area's templates,
// one per line, in the order the card shows them.
//
//   # comment
//   page 1 00:00 24:00
//   area 0 0 128 32                 x y width height, pixels
//   text "欢迎光临" uid=456          internal text
//   area 128 0 64 32
//   images logo.bmp,arrow.png uid=457 colour-mode=1
//   page 2 08:00 18:00
//   area 0 0 128 16
//   value "temperature" type=41     collected value
//   datetime uid=302
//   line "window 1"                 queue-calling line
//
// Words with spaces go in double quotes (\" and \\ inside). Image paths are relative to
// the description file. Templates belong to the last area of the last page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavexcli {

struct ProgramTemplate {
    enum class Kind { Text, Value, DateTime, Images, Line } kind;
    std::string text;  // GBK; image paths joined by "," for Images
    int uid = 1;
    int colourMode = 0;
    int typeNo = 0;
    std::vector<int> head{9, 1, 1};
    std::vector<int> extra{3, 1, 3};
    std::vector<int> layout{1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
    int head3 = 0;
    int first = 1;
};

struct ProgramArea {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<ProgramTemplate> templates;
};

struct ProgramPage {
    int number = 0;
    std::string start, end;
    std::vector<ProgramArea> areas;
};

struct ProgramDescription {
    std::vector<ProgramPage> pages;
};

// A program's index has room for 76 templates and a text template for 2916 GBK bytes, so
// any description a card can take, quoted and in UTF-8, is well below this.
inline constexpr std::size_t kMaxDescriptionBytes = 1 << 20;

// Reads and checks the file; throws InputError (66 unreadable, 65 with "FILE:LINE: why",
// 65 for a file that is no regular file or larger than kMaxDescriptionBytes).
ProgramDescription ReadProgramFile(const std::string& path);

// Builds the program in the library (AddShowPage, AddArea, AddTemplate_...) and sends it.
int SendProgram(const ProgramDescription& program, const std::string& ip, int netMode);

}  // namespace tavexcli
