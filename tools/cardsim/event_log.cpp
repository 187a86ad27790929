// SPDX-License-Identifier: Apache-2.0
#include "cardsim/event_log.h"

#include <sys/time.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace cardsim {
namespace {

std::string Now(bool date) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    localtime_r(&tv.tv_sec, &local);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, date ? "%Y-%m-%dT%H:%M:%S" : "%H:%M:%S", &local);
    char out[128];
    std::snprintf(out, sizeof out, "%s.%03ld", buffer, static_cast<long>(tv.tv_usec / 1000));
    return out;
}

}  // namespace

EventLog::~EventLog() {
    // Standard output is borrowed, so only a file that Open opened itself is closed. This also
    // covers an Open that failed on the log after opening the events file.
    if (ownEvents_ && events_) std::fclose(events_);
    if (log_) std::fclose(log_);
}

bool EventLog::Open(const std::string& eventsPath, const std::string& logPath, std::string& error) {
    if (eventsPath.empty() || eventsPath == "-") {
        events_ = stdout;
    } else {
        events_ = std::fopen(eventsPath.c_str(), "a");
        if (!events_) {
            error = "cannot open events file " + eventsPath + ": " + std::strerror(errno);
            return false;
        }
        ownEvents_ = true;
    }
    if (!logPath.empty()) {
        log_ = std::fopen(logPath.c_str(), "a");
        if (!log_) {
            error = "cannot open log file " + logPath + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

void EventLog::Write(const Json& event, const std::string& readable) {
    Json line = Json::object();
    line["seq"] = ++seq_;
    line["time"] = Now(true);
    for (const auto& [key, value] : event.items()) line[key] = value;
    const std::string text = framereader::Dump(line);
    std::fprintf(events_, "%s\n", text.c_str());
    std::fflush(events_);
    if (log_) {
        std::fprintf(log_, "%s %s\n", Now(false).c_str(), readable.c_str());
        std::fflush(log_);
    }
}

void EventLog::Status(const Json& event, const std::string& readable) {
    Write(event, readable);
    if (ownEvents_) {
        std::printf("tavex-cardsim: %s\n", readable.c_str());
        std::fflush(stdout);
    }
}

}  // namespace cardsim
