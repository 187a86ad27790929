// SPDX-License-Identifier: Apache-2.0
#include "call_log.h"

#include <cstdio>

QStringList CallLogEntry::lines() const {
    const QString at = time.toString(QStringLiteral("HH:mm:ss.zzz"));
    QStringList out;
    switch (kind) {
        case Kind::Call:
            out << QStringLiteral("%1  %2  %3  → %4").arg(at, line, text, result);
            break;
        case Kind::Note:
            out << QStringLiteral("%1  %2").arg(at, text);
            break;
        case Kind::Box:
            out << QStringLiteral("%1  提示框：%2").arg(at, text);
            break;
    }
    for (const QString& d : details) out << QStringLiteral("        ") + d;
    return out;
}

void CallLog::addCall(const QString& line, const QString& call, const QString& result, const QStringList& details) {
    QStringList kept = details;
    if (kept.size() > kMaxDetails) {
        const qsizetype left = kept.size() - kMaxDetails;
        kept = details.mid(0, kMaxDetails / 2) + QStringList{QStringLiteral("…(省略%1行)…").arg(left)} +
               details.mid(details.size() - kMaxDetails / 2);
    }
    add({CallLogEntry::Kind::Call, QTime::currentTime(), line, call, result, kept});
}

void CallLog::addNote(const QString& text) { add({CallLogEntry::Kind::Note, QTime::currentTime(), {}, text, {}, {}}); }

void CallLog::addBox(const QString& title, const QString& text) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    add({CallLogEntry::Kind::Box,
         QTime::currentTime(),
         {},
         title.isEmpty() ? shown : QStringLiteral("「%1」%2").arg(title, shown),
         {},
         {}});
}

void CallLog::clear() {
    entries_.clear();
    emit cleared();
}

QStringList CallLog::lines() const {
    QStringList out;
    for (const CallLogEntry& e : entries_) out << e.lines();
    return out;
}

void CallLog::add(CallLogEntry entry) {
    // A terminal the window was started from sees the log too.
    for (const QString& line : entry.lines())
        std::fputs(("pixavo: " + line + QLatin1Char('\n')).toUtf8().constData(), stderr);
    entries_.append(entry);
    emit added(entries_.constLast());
    if (entries_.size() > kMaxEntries) {
        const int excess = static_cast<int>(entries_.size()) - kMaxEntries;
        entries_.remove(0, excess);
        emit dropped(excess);
    }
}
