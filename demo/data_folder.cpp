// SPDX-License-Identifier: Apache-2.0
#include "data_folder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& StartFolder() {
    static QString folder = QDir::currentPath();
    return folder;
}

}  // namespace

void SetApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tavex"));
    QCoreApplication::setApplicationName(QStringLiteral("Pixavo"));
}

void RememberStartFolder() { StartFolder() = QDir::currentPath(); }

QString DataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
    return folder;
}

QString CallingServiceLogFile() {
    return QDir(DataFolder())
        .filePath(QStringLiteral("cs_logs/CallingService%1.log").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
}

ScopedWorkingFolder::ScopedWorkingFolder(const QString& folder) : previous_(QDir::currentPath()) {
    changed_ = !folder.isEmpty() && QDir::setCurrent(folder);
}

ScopedWorkingFolder::~ScopedWorkingFolder() {
    if (changed_) QDir::setCurrent(previous_);
}

QString DisplayPath(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString relative = QDir(StartFolder()).relativeFilePath(absolute);
    const bool below = !relative.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(relative);
    return QDir::toNativeSeparators(below ? relative : absolute);
}
