// SPDX-License-Identifier: Apache-2.0
// A described program goes into the library's program builder and out in one send.
#include "program_file.h"
#include "tavex.h"

namespace tavexcli {

// Replays the description into the library's builder and sends it with a single call at the end.
// Each page is added before its areas and each area before its templates. The template calls name
// a page but no area, so only the order of the calls ties a template to its area. Any builder call
// that returns non-zero ends the work with TAVEX_RESULT_FAILED before the send.
int SendProgram(const ProgramDescription& program, const std::string& ip, int netMode) {
    for (const auto& page : program.pages) {
        if (AddShowPage(page.number, page.start.c_str(), page.end.c_str(), 0) != 0) return TAVEX_RESULT_FAILED;
        for (const auto& area : page.areas) {
            if (AddArea(page.number, area.x, area.y, area.width, area.height) != 0) return TAVEX_RESULT_FAILED;
            for (const auto& t : area.templates) {
                const char* text = t.text.c_str();
                // The fixed indexes below need three numbers in head and extra and ten in layout;
                // the defaults and Settings::List both provide that.
                const auto& h = t.head;
                const auto& e = t.extra;
                const auto& d = t.layout;
                // Stays a failure unless a case below replaces it, so a kind without a case stops
                // the program.
                int r = TAVEX_RESULT_FAILED;
                switch (t.kind) {
                    case ProgramTemplate::Kind::Text:
                        r = AddTemplate_InternalText(page.number, text, t.uid, t.colourMode, h[0], h[1], h[2], e[0],
                                                     e[1], e[2], 0);
                        break;
                    case ProgramTemplate::Kind::Value:
                        r = AddTemplate_CollectData(page.number, text, t.typeNo, t.colourMode, e[0], e[1], e[2]);
                        break;
                    case ProgramTemplate::Kind::DateTime:
                        r = AddTemplate_DateTime(page.number, t.uid, t.colourMode, d[0], d[1], d[2], d[3], d[4], d[5],
                                                 d[6], d[7], d[8], d[9], t.head3, 0);
                        break;
                    case ProgramTemplate::Kind::Images:
                        r = AddTemplate_ImageGroup(page.number, text, t.uid, t.colourMode, h[0], h[1], h[2]);
                        break;
                    case ProgramTemplate::Kind::Line:
                        r = AddTemplate_LineUp(page.number, text, t.head3, e[0], e[1], e[2], t.first, 0);
                        break;
                }
                if (r != 0) return TAVEX_RESULT_FAILED;
            }
        }
    }
    // The send's own result is returned unchanged, unlike the builder errors above.
    return SendTemplateData_Net(ip.c_str(), netMode);
}

}  // namespace tavexcli
