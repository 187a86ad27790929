// SPDX-License-Identifier: Apache-2.0
#include "card_process.h"

#include <QDeadlineTimer>
#include <QFile>

// Runs the virtual card as a child process and reads back the two files it writes in a temporary
// directory. start() has to come first, because it tells the child where those files go. The
// readers open the files afresh at each call, so they also work after stop().
bool CardProcess::start(QStringList args) {
    for (QString& a : args) a.replace(QStringLiteral("{dir}"), dir_.path());
    args << QStringLiteral("--events") << dir_.filePath(QStringLiteral("events.jsonl")) << QStringLiteral("--state")
         << dir_.filePath(QStringLiteral("state.json"));
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(qEnvironmentVariable("TAVEX_CARDSIM"), args);
    QByteArray output;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // The 10 seconds cover the whole wait, not each read, since only the remaining time is
        // passed.
        if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
        output += process_.readAll();
        // Searching everything gathered so far finds "ready" even when it arrives split, as "rea"
        // and then "dy".
        if (output.contains("ready")) return true;
    }
    error_ =
        QStringLiteral("the virtual card did not get ready: ") + QString::fromUtf8(output) + process_.errorString();
    return false;
}

void CardProcess::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();  // SIGTERM to this child only
        if (!process_.waitForFinished(5000)) process_.kill();
    }
}

QStringList CardProcess::events() const {
    QFile file(dir_.filePath(QStringLiteral("events.jsonl")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Pieces are matched as plain substrings in any order; an empty list of pieces returns every line.
QStringList CardProcess::eventsWith(const QStringList& pieces) const {
    QStringList found;
    for (const QString& line : events()) {
        bool all = true;
        for (const QString& p : pieces) all = all && line.contains(p);
        if (all) found << line;
    }
    return found;
}

QString CardProcess::state() const {
    QFile file(dir_.filePath(QStringLiteral("state.json")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
