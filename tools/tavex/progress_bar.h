// SPDX-License-Identifier: Apache-2.0
// Progress of a call of several frames, drawn on standard error while it runs:
//
//   [########------------] 29/72 frames  9600 baud, 0.4 frames/s  1 min 32 s left
//
// The frames sent are what the library's trace reports as written (FramesSent); the time
// left, and the frames sent until the first report, are predicted from the plan and the
// line's pace: each frame's bytes at the line's speed and the pause the library makes
// after it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "line_selection.h"
#include "subcommand.h"

namespace tavexcli {

// How fast frames go on a line.
struct LinePace {
    double bytesPerSecond = 0;  // 0: as fast as the system sends them
    double pauseMs = 0;         // after each frame
    std::string text;           // "9600 baud", "TCP"
};

LinePace PaceOf(const Line& line);

class ProgressBar {
public:
    // Draws at once and then a few times a second until Finish.
    ProgressBar(std::FILE* terminal, const FramePlan& plan, const LinePace& pace);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // Frames the library reported as sent (from its frame trace).
    void FramesSent(std::size_t count);
    // Draws the end: every frame when the call succeeded, else where it stood; ends the line.
    void Finish(bool succeeded);

    // One line of the bar, as drawn (for sent of total frames, elapsed and left seconds).
    static std::string BarText(std::size_t sent, std::size_t total, const std::string& pace,
                               std::optional<double> secondsLeft);

private:
    void Tick();
    void Draw(std::size_t sent, std::optional<double> secondsLeft);
    std::size_t PredictedSent(double elapsed) const;

    std::FILE* terminal_;
    std::vector<double> frameEnds_;  // predicted seconds after the start, cumulative
    std::string paceText_;           // "9600 baud, 0.4 frames/s"
    std::chrono::steady_clock::time_point start_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool finished_ = false;
    std::optional<std::size_t> reported_;
    std::thread ticker_;
};

// Runs the send with a progress bar on standard error when its plan has several frames.
int SendWithProgress(const Send& send, const Line& line);

}  // namespace tavexcli
