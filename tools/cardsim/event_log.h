// SPDX-License-Identifier: Apache-2.0
// One JSON line per event, to --events FILE or standard output, and optionally a
// readable line per event to --log FILE. Every line is flushed at once: scripts and
// tests read the files while the card runs.
#pragma once

#include <cstdio>
#include <string>

#include "framereader/json.h"

namespace cardsim {

using framereader::Json;

class EventLog {
public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Empty eventsPath: events go to standard output.
    bool Open(const std::string& eventsPath, const std::string& logPath, std::string& error);

    // Adds "seq" and "time" in front of the event's own members.
    void Write(const Json& event, const std::string& readable);

    // Start-up and shutdown news (listening, serial path, ready): an event like any
    // other, and a plain line on standard output when the events go to a file, so a
    // person or a script starting the card sees it.
    void Status(const Json& event, const std::string& readable);

private:
    std::FILE* events_ = nullptr;
    bool ownEvents_ = false;
    std::FILE* log_ = nullptr;
    long long seq_ = 0;
};

}  // namespace cardsim
