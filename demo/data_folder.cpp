// SPDX-License-Identifier: Apache-2.0
#include "data_folder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace {

// The static is set on first use, so without RememberStartFolder it would hold whatever the
// working folder is at the first DisplayPath call. It is returned by reference so that
// RememberStartFolder can overwrite it.
QString& StartFolder() {
    static QString folder = QDir::currentPath();
    return folder;
}

}  // namespace

// Has to run before DataFolder, because AppDataLocation is built from these two names.
void SetApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tavex"));
    QCoreApplication::setApplicationName(QStringLiteral("Pixavo"));
}

void RememberStartFolder() { StartFolder() = QDir::currentPath(); }

QString DataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // mkpath also succeeds when the folder already exists, so only a real failure gives the empty
    // string.
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    return folder;
}

QString CallingServiceLogFile() {
    return QDir(DataFolder())
        .filePath(QStringLiteral("cs_logs/CallingService%1.log")
                      .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
}

// changed_ stays false for an empty folder or a failed change, and the destructor then leaves the
// working folder alone. The working folder belongs to the whole process, so nested scopes must end
// in reverse order.
ScopedWorkingFolder::ScopedWorkingFolder(const QString& folder) : previous_(QDir::currentPath()) {
    changed_ = !folder.isEmpty() && QDir::setCurrent(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
    if (changed_) QDir::setCurrent(previous_);
}

QString DisplayPath(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Of the start folder and the home folder, the deeper one that holds the path.
    QString shown = absolute;
    qsizetype depth = -1;
    for (const auto& [base, prefix] :
         {std::pair{StartFolder(), QString()}, std::pair{QDir::homePath(), QStringLiteral("~/")}}) {
        const QString clean = QDir::cleanPath(base);
        // The added slash keeps /home/u from matching /home/user2. With start folder /home/u/app
        // (11 characters) and home /home/u (7), /home/u/app/x/lib.so is first shown as x/lib.so;
        // home is then skipped because 7 <= 11.
        if (!absolute.startsWith(clean + QLatin1Char('/')) || clean.size() <= depth) continue;
        depth = clean.size();
        shown = prefix + absolute.mid(clean.size() + 1);
    }
    return QDir::toNativeSeparators(shown);
}
