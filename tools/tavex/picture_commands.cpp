// SPDX-License-Identifier: Apache-2.0
// Image groups from picture files, and whole display programs from a description file.
#include <string>
#include <vector>

#include "frame_plan.h"
#include "input_file.h"
#include "program_file.h"
#include "subcommand.h"
#include "tavex.h"

namespace tavexcli {
namespace {

// Checks and reads everything up front and returns a Send holding the deferred call and its frame
// plan. Nothing goes to the card in this function itself, so a bad option or file throws before
// the first library call.
Send Images(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 255, "FILE");
    const std::vector<std::string> files = args.Positionals();
    // All files are checked before any is handed over; otherwise an unreadable third picture would
    // surface only after two had been collected by the library.
    for (const auto& f : files) {
        CheckReadableFile(f, "the image");
    }
    // Width and height have no sensible default, so the 0 passed as fallback below is never used.
    if (!args.Has("width") || !args.Has("height")) throw UsageError("missing --width W --height H (the area's size)");
    const int width = args.Int("width", 0, CommandRangeOf("SendImageGroup", "width"));
    const int height = args.Int("height", 0, CommandRangeOf("SendImageGroup", "height"));
    const int uid = args.Int("uid", 1, CommandRangeOf("SendImageGroup", "uid"));
    const int colourMode = args.Int("colour-mode", 0, CommandRangeOf("SendImageGroup", "colourMode"));
    // Three numbers with a range for each position, passed on in this order as h[0], h[1] and
    // h[2].
    const auto h = args.IntList("head", {9, 1, 1},
                                {CommandRangeOf("SendImageGroup", "b10"), CommandRangeOf("SendImageGroup", "b11"),
                                 CommandRangeOf("SendImageGroup", "b12")});
    const int optionDigit = args.Int("option-digit", 1, CommandRangeOf("SendImageGroup", "sel35"));
    const int switchFlag = args.Int("switch", 1, CommandRangeOf("SendImageGroup", "flag34"));
    const FramePlan plan = ImageGroupPlan(colourMode, files.size(), width, height);
    return Send(
        [=] {
            // The lambda runs after this function has returned, so it captures by value: `line`
            // and `files` are copies of its own, and the c_str() pointers below stay valid
            // throughout the call.
            const int count = static_cast<int>(files.size());
            int result = TAVEX_RESULT_CONFIRMED;
            // The library collects the images and sends the group with the last one.
            for (int i = 0; i < count && result == TAVEX_RESULT_CONFIRMED; ++i) {
                // Images are numbered from 1 and the total goes with each: three files are passed
                // as 1 of 3, 2 of 3 and 3 of 3. The first result other than confirmed ends the
                // loop and becomes the outcome, so the last image, which triggers the sending, is
                // then not handed over.
                const char* f = files[i].c_str();
                result = line.network()
                             ? SendImageGroup_Net(f, line.ip.c_str(), line.netMode, width, height, uid, colourMode,
                                                  h[0], h[1], h[2], optionDigit, switchFlag, i + 1, count)
                             : SendImageGroup_Com(f, line.rs485Address.c_str(), line.lineType, line.comPort,
                                                  line.baudRate, width, height, uid, colourMode, h[0], h[1], h[2],
                                                  optionDigit, switchFlag, i + 1, count);
            }
            return result;
        },
        plan);
}

Send Program(const Arguments& args, const Line& line) {
    args.ExpectPositionals(1, 1, "FILE");
    // The description is read here and not in the lambda, so an unusable file is refused before
    // the line is put to use. The lambda keeps its own copy of the parsed program, and the plan is
    // worked out from the same data.
    const ProgramDescription program = ReadProgramFile(args.Positionals()[0]);
    return Send([=] { return SendProgram(program, line.ip, line.netMode); }, ProgramPlan(program));
}

}  // namespace

void AddPictureCommands(std::vector<Subcommand>& out) {
    // The option names must match those Images asks for, and the defaults and limits in the help
    // text are written out by hand, so a change in Images has to be repeated here. kEveryLine is
    // why Images needs both a network and a serial call.
    out.push_back({"images",
                   "images [line] --width W --height H [options] FILE...",
                   "send a group of pictures",
                   "Sends the BMP or PNG files as one image group for an area of W x H pixels;\n"
                   "none may be larger than the first.\n"
                   "  --uid N              material number (default 1)\n"
                   "  --colour-mode N      0 single, 1 double, 2 full colour (default 0)\n"
                   "  --head A,B,C         display values (default 9,1,1)\n"
                   "  --option-digit N     1..3 (default 1)\n"
                   "  --switch 0|1         (default 1)\n",
                   {{"width", true},
                    {"height", true},
                    {"uid", true},
                    {"colour-mode", true},
                    {"head", true},
                    {"option-digit", true},
                    {"switch", true}},
                   kEveryLine,
                   Images});
    // kNetwork makes SelectLine refuse serial lines, which is what lets Program use line.ip and
    // line.netMode without checking the kind. The empty list means there are no options beyond the
    // common ones.
    out.push_back({"program",
                   "program [line] FILE",
                   "send a display program described in a file",
                   "Builds the pages, areas and templates of FILE and sends them as one program.\n"
                   "Network lines only. FILE has one item per line:\n"
                   "  # comment\n"
                   "  page 1 00:00 24:00              page number, shown from .. to\n"
                   "  area 0 0 128 32                 x y width height in pixels\n"
                   "  text \"Welcome\" uid=456          internal text [colour-mode= head=A,B,C extra=A,B,C]\n"
                   "  value \"temperature\" type=41     collected value [colour-mode= extra=A,B,C]\n"
                   "  datetime uid=302                date and time [colour-mode= layout=D1,..,D10 head3=]\n"
                   "  images a.bmp,b.png uid=457      image group [colour-mode= head=A,B,C]\n"
                   "  line \"window 1\"                 queue-calling line [head3= extra=A,B,C first=]\n"
                   "Templates go to the area above them; image paths are relative to FILE.\n",
                   {},
                   kNetwork,
                   Program});
}

}  // namespace tavexcli
