// The run-time binding to the library: loads it by file name, looks exports up by name
// at every call, and forgets the handle on release without unloading (a card server
// started through the library keeps running on the library's own thread).
#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

#include <memory>

class TavexBinding {
public:
    // An empty path means the library's plain name, looked for next to the executable
    // first and then by the loader's normal search.
    explicit TavexBinding(QString requestedPath = {});

    // Returns whether a handle is held afterwards; failures are remembered in status().
    bool load();
    void release();
    bool isLoaded() const { return library_ != nullptr; }

    // nullptr when no library is held or it has no such export.
    QFunctionPointer resolve(const char* name) const;

    // One line for the window's status line.
    QString status() const { return status_; }

    // "libTavex.so" or "Tavex.dll": the only place the platforms differ.
    static QString plainFileName();

private:
    QString requestedPath_;
    std::unique_ptr<QLibrary> library_;
    QString status_;
};
