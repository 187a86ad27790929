// SPDX-License-Identifier: Apache-2.0
// What the window did, for the call log pane: every call with its time, line, arguments,
// result and meaning; the reason a click ended without a box; every box shown. A tool
// kept open for days keeps the latest kMaxEntries. Each entry also goes to standard error.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

struct CallLogEntry {
    enum class Kind { Call, Note, Box };
    Kind kind = Kind::Note;
    QTime time;
    QString line;         // calls: "UDP 127.0.0.2:8800"
    QString text;         // calls: "SendInternalText_Net(\"测试\", …)"; notes and boxes: their text
    QString result;       // calls: "返回0：控制卡已确认", or why nothing was called
    QStringList details;  // calls: the frames and answers under the call, one line each

    // The entry as the pane's copy gives it: one line, then its details indented.
    QStringList lines() const;
};

class CallLog : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 5000;
    // Lines under one call: a large image group writes hundreds of frames; the first and
    // the last half are kept.
    static constexpr int kMaxDetails = 200;

    void addCall(const QString& line, const QString& call, const QString& result, const QStringList& details = {});
    void addNote(const QString& text);
    void addBox(const QString& title, const QString& text);
    void clear();

    const QList<CallLogEntry>& entries() const { return entries_; }
    // Every entry's lines, as copied to the clipboard.
    QStringList lines() const;

signals:
    void added(const CallLogEntry& entry);
    void dropped(int count);  // the oldest entries went
    void cleared();

private:
    void add(CallLogEntry entry);
    QList<CallLogEntry> entries_;
};
