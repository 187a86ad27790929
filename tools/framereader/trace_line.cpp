// SPDX-License-Identifier: Apache-2.0
#include "framereader/trace_line.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <span>
#include <vector>

#include "framereader/answer_reading.h"
#include "framereader/frame_reading.h"
#include "framereader/frame_splitter.h"
#include "framereader/json.h"

namespace framereader {
namespace {

// Local wall-clock time in fixed width, such as 09:05:03.007; microseconds are cut to
// milliseconds, not rounded. localtime_r fills the caller's own struct, so threads tracing at once
// do not share a buffer.
std::string Now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(tv.tv_usec / 1000));
    return text;
}

// The names are string literals, so the pointer stays valid; an unlisted line still gets a name.
const char* LineName(int line) {
    switch (line) {
        case TAVEX_LINE_UDP:
            return "udp";
        case TAVEX_LINE_TCP:
            return "tcp";
        case TAVEX_LINE_SERVER:
            return "server";
        case TAVEX_LINE_SERIAL:
            return "serial";
        case TAVEX_LINE_CALLING:
            return "calling";
        default:
            return "line?";
    }
}

// What the frames in bytes say, "; " between them.
std::string MeaningOfWritten(std::span<const std::uint8_t> bytes) {
    // A splitter of its own for each call: bytes left over from one event do not run into the
    // next. Flush follows because no more bytes will come for this event.
    FrameSplitter splitter;
    std::vector<SplitItem> items;
    splitter.Feed(bytes.data(), bytes.size(), items);
    splitter.Flush(items);
    std::string meaning;
    for (const SplitItem& item : items) {
        if (!meaning.empty()) meaning += "; ";
        if (item.isError) {
            meaning += item.error + " (" + item.detail + ")";
            continue;
        }
        // A frame that reads badly still shows its summary, followed by the first of its errors.
        const FrameReading reading = ReadFrame(item.form, item.bytes);
        meaning += reading.ok() ? reading.summary : reading.summary + ": " + reading.errors.front();
    }
    return meaning;
}

}  // namespace

// Builds the line from left to right: time, line name and peer, then a part chosen by the kind of
// event, then the note. A null peer or note becomes empty text, and a null bytes pointer an empty
// span whatever length says.
std::string TraceLine(const TavexTraceEvent& event) {
    std::string line = Now() + " " + LineName(event.line) + " " + (event.peer ? event.peer : "");
    const std::string note = event.note ? event.note : "";
    const std::span<const std::uint8_t> bytes(event.bytes, event.bytes ? static_cast<std::size_t>(event.length) : 0);
    switch (event.kind) {
        case TAVEX_TRACE_ATTEMPT:
            line += " attempt " + std::to_string(event.attempt);
            break;
        case TAVEX_TRACE_WRITTEN:
            line += " > " + Hex(bytes.data(), bytes.size()) + "  " + MeaningOfWritten(bytes);
            break;
        case TAVEX_TRACE_READ: {
            // A calling line is read by the serial rules too.
            const bool serial = event.line == TAVEX_LINE_SERIAL || event.line == TAVEX_LINE_CALLING;
            line += " < " + Hex(bytes.data(), bytes.size()) + "  ";
            // What a card says first on a new connection is a frame of its own, not an answer.
            const AnswerReading answer = ReadAnswer(bytes, serial ? LineKind::Serial : LineKind::Network);
            // Command 0x62 is read again from the same bytes as a frame; other answers use the
            // summary ReadAnswer made.
            line += answer.command == 0x62 ? MeaningOfWritten(bytes) : answer.summary;
            break;
        }
        case TAVEX_TRACE_TIMED_OUT:
            line += " no answer within " + std::to_string(event.milliseconds) + " ms";
            break;
        // Nothing to add here: the note, appended below, is the whole message.
        case TAVEX_TRACE_NOTE:
            break;
        case TAVEX_TRACE_RESULT:
            line += " result " + std::to_string(event.result) + ": " + TavexResultText(event.result);
            break;
        // An unlisted kind is shown by its number, so the event is not lost from the trace.
        default:
            line += " event " + std::to_string(event.kind);
            break;
    }
    // On a note event the text follows bare; on other kinds it is an addition, in parentheses.
    if (!note.empty())
        line += (event.kind == TAVEX_TRACE_NOTE ? " " : " (") + note + (event.kind == TAVEX_TRACE_NOTE ? "" : ")");
    return line;
}

}  // namespace framereader
