// SPDX-License-Identifier: Apache-2.0
// The call log as a dockable pane: one row per call (time, line, call, result), its
// frames and answers below it, notes and boxes in between; "复制" copies the chosen rows
// (all when none is chosen), "清空" clears the log.
#pragma once

#include <QDockWidget>

class CallLog;
struct CallLogEntry;
class QTreeWidget;

class CallLogPane : public QDockWidget {
    Q_OBJECT
public:
    CallLogPane(CallLog& log, QWidget* parent = nullptr);

    // The text "复制" puts on the clipboard.
    QString copiedText() const;
    void copy() const;

private:
    void append(const CallLogEntry& entry);

    CallLog& log_;
    QTreeWidget* tree_ = nullptr;
};
