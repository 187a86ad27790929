// SPDX-License-Identifier: Apache-2.0
// Runs the library's calls on one worker thread of the window, one at a time, while the
// window's own event loop goes on: it repaints, takes a close request (the window carries
// it out once the click is over) and, after kBusyAfterMs, shows the busy cursor and says
// in the status line what is being sent. Mouse and keyboard input are ignored meanwhile,
// so no second click starts while a serial send takes its time.
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CallRunner : public QObject {
    Q_OBJECT
public:
    static constexpr int kBusyAfterMs = 200;

    CallRunner();
    ~CallRunner() override;
    CallRunner(const CallRunner&) = delete;
    CallRunner& operator=(const CallRunner&) = delete;

    // Runs call on the worker and returns its result once it is done; what is shown while
    // it takes long ("SendImageGroup_Net，UDP 127.0.0.2:8800").
    int run(const QString& what, const std::function<int()>& call);
    bool busy() const { return busy_; }

signals:
    // The call has taken kBusyAfterMs; the busy cursor is up.
    void slow(const QString& what);
    // A call that was slow ended after ms milliseconds.
    void slowDone(const QString& what, qint64 ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<int()> job_;
    std::function<void(int)> done_;
    bool stop_ = false;
    bool busy_ = false;
    std::thread worker_;
};
