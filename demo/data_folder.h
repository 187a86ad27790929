// SPDX-License-Identifier: Apache-2.0
// Where the window keeps what it writes: the calling-service family logs into cs_logs/
// under the process's working folder, so its calls run with the user's data folder
// (QStandardPaths::AppDataLocation) as working folder, never the folder the window was
// started from (a checkout, a home folder).
#pragma once

#include <QString>

// The names the user's folders are made from (QStandardPaths, QSettings): the data
// folder is ~/.local/share/Tavex/Pixavo on Linux, the settings ~/.config/Tavex/Pixavo.conf.
void SetApplicationIdentity();

// The data folder, created when missing; empty when it cannot be made.
QString DataFolder();
// The log file the calling-service family writes today.
QString CallingServiceLogFile();

// Makes folder the working folder until destroyed, then returns to the previous one.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const QString& folder);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    QString previous_;
    bool changed_ = false;
};

// A path as the window shows it: relative to the folder the program was started from
// ("build/demo/libTavex.so.1") or to the home folder ("~/.local/share/...") when it lies
// below one of them (the deeper one), else whole.
QString DisplayPath(const QString& path);
// Call once at start, before any working-folder change.
void RememberStartFolder();
