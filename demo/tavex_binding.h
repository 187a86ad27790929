// SPDX-License-Identifier: Apache-2.0
// The run-time binding to the library: loads it by file name, looks exports up by name
// at every call, and forgets the handle on release without unloading (a card server
// started through the library keeps running on the library's own thread).
#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <memory>

class TavexBinding {
public:
    // An empty path means the library's plain names, looked for next to the executable,
    // then in the library folder of an installed tree, then by the loader's normal search.
    explicit TavexBinding(QString requestedPath = {}, QString programDir = {});

    // Returns whether a handle is held afterwards; failures are remembered in status().
    bool load();
    void release();
    bool isLoaded() const { return library_ != nullptr; }

    // nullptr when no library is held or it has no such export.
    QFunctionPointer resolve(const char* name) const;

    // One line for the window's status line.
    QString status() const { return status_; }

    // The names the library goes by, most specific first: the run-time name hosts record
    // ("libTavex.so.1"), then the development link ("libTavex.so"); "Tavex.dll" on Windows.
    static QStringList plainFileNames();
    // Where a build or an installed tree keeps the library, seen from the program's folder.
    static QStringList searchFolders(const QString& programDir);

private:
    QString requestedPath_;
    QString programDir_;
    std::unique_ptr<QLibrary> library_;
    QString status_;
};

// The export's own type for a look-up by its name, written once: TAVEX_EXPORT(b, OpenServer).
#define TAVEX_EXPORT(binding, name) reinterpret_cast<decltype(&::name)>((binding).resolve(#name))
