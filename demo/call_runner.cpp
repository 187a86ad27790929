// SPDX-License-Identifier: Apache-2.0
#include "call_runner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

CallRunner::CallRunner() : worker_([this] { work(); }) {}

CallRunner::~CallRunner() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void CallRunner::work() {
    for (;;) {
        std::function<int()> job;
        std::function<void(int)> done;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || job_; });
            if (stop_) return;
            job = std::exchange(job_, nullptr);
            done = std::exchange(done_, nullptr);
        }
        done(job());
    }
}

int CallRunner::run(const QString& what, const std::function<int()>& call) {
    busy_ = true;
    QEventLoop loop;
    int result = 0;
    // Queued to the window's thread: quits the loop even when the call ends before exec().
    const auto done = [this, &loop, &result](int r) {
        QMetaObject::invokeMethod(
            this,
            [&loop, &result, r] {
                result = r;
                loop.quit();
            },
            Qt::QueuedConnection);
    };
    bool slowShown = false;
    QTimer busySign;
    busySign.setSingleShot(true);
    connect(&busySign, &QTimer::timeout, this, [this, &slowShown, what] {
        slowShown = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        emit slow(what);
    });
    QElapsedTimer clock;
    clock.start();
    qApp->installEventFilter(this);
    {
        std::lock_guard lock(mutex_);
        job_ = call;
        done_ = done;
    }
    wake_.notify_one();
    busySign.start(kBusyAfterMs);
    loop.exec();
    qApp->removeEventFilter(this);
    busySign.stop();
    if (slowShown) {
        QApplication::restoreOverrideCursor();
        emit slowDone(what, clock.elapsed());
    }
    busy_ = false;
    return result;
}

bool CallRunner::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;  // no input until the call is over
        default:
            return QObject::eventFilter(watched, event);
    }
}
