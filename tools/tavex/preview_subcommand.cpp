// SPDX-License-Identifier: Apache-2.0
// The preview's entry in the list of subcommands, for the overview, "tavex help" and the
// shell completion. It takes another subcommand's words, so the tavex command runs it
// itself (preview_command.h) rather than through the line and options every subcommand
// shares.
#include "subcommand.h"

namespace tavexcli {

void AddPreviewCommand(std::vector<Subcommand>& out) {
    out.push_back({"preview",
                   "preview SUBCOMMAND [options] [arguments] --png FILE [--panel WxH] [--panel-colour C]",
                   "draw what a command would put on a panel, without a card",
                   "Runs SUBCOMMAND against a card of its own on this machine (UDP 8800 of 127.0.0.1,\n"
                   "or a pseudo-terminal for serial-only commands), which takes every frame as the\n"
                   "virtual card does, and writes what its panel shows as a PNG file. The line options\n"
                   "are the preview's to choose: give none.\n"
                   "  --png FILE            the picture to write\n"
                   "  --panel WxH           the panel's size in LEDs (default 192x64, 1 to 4096 each)\n"
                   "  --panel-colour C      single (red, the default), double (red, green) or full\n"
                   "  --panel-scale N       1 (default) one pixel per LED; 2 to 32 round dots, with the\n"
                   "                        values the panel cannot draw to the right\n"
                   "  --panel-font FILE     the unifont .hex file (default Debian's unifont)\n"
                   "  --stand-in ADDR       the loopback address its card listens on (default 127.0.0.1)\n"
                   "Example: tavex preview text --width 96 --height 16 \"欢迎光临\" --png welcome.png\n",
                   {{"png", true},
                    {"panel", true},
                    {"panel-colour", true},
                    {"panel-scale", true},
                    {"panel-font", true},
                    {"stand-in", true}},
                   0,
                   [](const Arguments&, const Line&) -> Send {
                       throw UsageError("preview takes a subcommand's words: run it as tavex preview");
                   }});
}

}  // namespace tavexcli
