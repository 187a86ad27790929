// SPDX-License-Identifier: Apache-2.0
#include "progress_bar.h"

#include <algorithm>
#include <cmath>

#include "tavex.h"
#include "trace_listener.h"

namespace tavexcli {
namespace {

// Draws a one-line progress bar while a send of several frames runs. PaceOf turns the line into a
// speed and a pause, and the constructor adds these up over the plan into predicted end times. A
// ticker thread then redraws from the count given to FramesSent or, before the first report, from
// those predictions. lock_ guards that count and the finished flag, and Finish stops the ticker
// before it writes the ending.
constexpr int kBarWidth = 20;
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);
// Network lines: fast enough that the pauses decide the pace.
constexpr double kNetworkBytesPerSecond = 10e6;

std::string Duration(double seconds) {
    if (seconds < 1) return "<1 s";
    const long whole = std::lround(seconds);
    // Rounding comes first, so 59.6 seconds becomes 60 and prints as "1 min 0 s".
    if (whole < 60) return std::to_string(whole) + " s";
    return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
}

}  // namespace

LinePace PaceOf(const Line& line) {
    // A negative timeout selects the library's default; zero is kept and gives serial lines no
    // pause.
    const int timeout = line.timeoutMs >= 0 ? line.timeoutMs : TAVEX_DEFAULT_TIMEOUT_MS;
    switch (line.kind) {
        case LineKind::Rs232:
        case LineKind::Rs485:
            // Ten bits a byte (start, eight data, stop), and the library's pause after each frame.
            return {line.baudRate / 10.0, timeout / 2.0, std::to_string(line.baudRate) + " baud"};
        case LineKind::Tcp:
            return {kNetworkBytesPerSecond, TAVEX_TCP_FRAME_PAUSE_MS, "tcp"};
        case LineKind::Server:
            return {kNetworkBytesPerSecond, TAVEX_SERVER_FRAME_PAUSE_MS, "server connection"};
        case LineKind::Udp:
            break;
    }
    return {kNetworkBytesPerSecond, 0, "udp"};
}

ProgressBar::ProgressBar(std::FILE* terminal, const FramePlan& plan, const LinePace& pace)
    : terminal_(terminal), start_(std::chrono::steady_clock::now()) {
    double end = 0;
    for (const std::size_t bytes : plan.frameBytes) {
        // At 9600 baud a 480-byte frame takes 0.5 s; with a 1000 ms pause the ends run 1.5, 3.0
        // and so on.
        end += (pace.bytesPerSecond > 0 ? bytes / pace.bytesPerSecond : 0) + pace.pauseMs / 1000.0;
        frameEnds_.push_back(end);
    }
    paceText_ = pace.text;
    if (end > 0) {
        char rate[32];
        const double perSecond = frameEnds_.size() / end;
        std::snprintf(rate, sizeof rate, perSecond < 10 ? ", %.1f frames/s" : ", %.0f frames/s", perSecond);
        paceText_ += rate;
    }
    Draw(0, frameEnds_.empty() ? std::nullopt : std::optional<double>(frameEnds_.back()));
    // Started last, because Tick reads frameEnds_ and paceText_, which must be complete by then.
    ticker_ = std::thread([this] { Tick(); });
}

ProgressBar::~ProgressBar() { Finish(false); }

void ProgressBar::FramesSent(std::size_t count) {
    std::lock_guard<std::mutex> hold(lock_);
    reported_ = count;
}

std::size_t ProgressBar::PredictedSent(double elapsed) const {
    // With ends at 1.5 and 3.0, an elapsed 2.0 gives 1 frame; 4.0 gives 2, which the cap below
    // lowers to 1.
    const auto done =
        static_cast<std::size_t>(std::upper_bound(frameEnds_.begin(), frameEnds_.end(), elapsed) - frameEnds_.begin());
    // The last frame counts as sent only when the call has returned.
    return std::min(done, frameEnds_.empty() ? 0 : frameEnds_.size() - 1);
}

void ProgressBar::Tick() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, kRedrawEvery, [this] { return finished_; })) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const std::size_t sent = reported_ ? *reported_ : PredictedSent(elapsed);
        const double left = frameEnds_.back() - elapsed;
        // An overdue call shows no time at all, since zero would print "done".
        Draw(sent, left > 0 ? std::optional<double>(left) : std::nullopt);
    }
}

void ProgressBar::Finish(bool succeeded) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The destructor calls again after an explicit Finish; this keeps the ending from being
        // written twice.
        if (finished_) return;
        finished_ = true;
    }
    wake_.notify_all();
    // The lock is released by now, as Tick needs it to wake; after the join no other thread draws.
    if (ticker_.joinable()) ticker_.join();
    if (succeeded) {
        Draw(frameEnds_.size(), 0.0);
    }
    std::fputc('\n', terminal_);
    std::fflush(terminal_);
}

std::string ProgressBar::BarText(std::size_t sent, std::size_t total, const std::string& pace,
                                 std::optional<double> secondsLeft) {
    // 29 of 72 frames give 580 / 72 = 8 marks. sent must not exceed total, or the count of dashes
    // would wrap around.
    const std::size_t filled = total == 0 ? kBarWidth : sent * kBarWidth / total;
    std::string text = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "] " +
                       std::to_string(sent) + "/" + std::to_string(total) + " frames  " + pace;
    if (secondsLeft) text += "  " + (*secondsLeft > 0 ? Duration(*secondsLeft) + " left" : std::string("done"));
    return text;
}

void ProgressBar::Draw(std::size_t sent, std::optional<double> secondsLeft) {
    // Back to the line's start, the bar, and the rest of the line cleared.
    std::fprintf(terminal_, "\r%s\033[K", BarText(sent, frameEnds_.size(), paceText_, secondsLeft).c_str());
    std::fflush(terminal_);
}

int SendWithProgress(const Send& send, const Line& line) {
    if (send.plan.frameBytes.size() < 2) return send();
    ProgressBar bar(stderr, send.plan, PaceOf(line));
    const std::size_t total = send.plan.frameBytes.size();
    // Declared after bar and so destroyed first, which ends the reports while the bar still
    // exists. The clamp keeps BarText's marks within the width.
    const FrameCounter counter([&bar, total](std::size_t sent) { bar.FramesSent(std::min(sent, total)); });
    const int result = send();
    bar.Finish(result == TAVEX_RESULT_CONFIRMED);
    return result;
}

}  // namespace tavexcli
