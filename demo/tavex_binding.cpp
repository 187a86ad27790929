// SPDX-License-Identifier: Apache-2.0
#include "tavex_binding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include "data_folder.h"
#include "tavex.h"

#ifndef PIXAVO_BIN_TO_LIB
// Path from the program's folder to the library's, used unless the build defines another.
#define PIXAVO_BIN_TO_LIB "../lib"
#endif

TavexBinding::TavexBinding(QString requestedPath, QString programDir)
    : requestedPath_(std::move(requestedPath)), programDir_(std::move(programDir)) {}

// The versioned name comes first, so it is preferred over the plain one in the same folder.
QStringList TavexBinding::plainFileNames() {
    if (QSysInfo::productType() == QLatin1String("windows")) return {QStringLiteral("Tavex.dll")};
    return {QStringLiteral("libTavex.so.%1").arg(TAVEX_VERSION_MAJOR), QStringLiteral("libTavex.so")};
}

QStringList TavexBinding::searchFolders(const QString& programDir) {
    const QDir dir(programDir);
    QStringList folders{dir.absolutePath()};
    // bin/pixavo next to lib/libTavex.so.1 after cmake --install, whatever the prefix.
    const QString installed = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral(PIXAVO_BIN_TO_LIB)));
    // Skips the second folder if it equals the first, so no file is tried twice.
    if (!folders.contains(installed)) folders << installed;
    return folders;
}

bool TavexBinding::load() {
    // Files that exist are loaded by their whole path, so a failure names the file and
    // the loader's reason; the plain names go to the loader's normal search last.
    QStringList files;
    QStringList plainNames;
    if (!requestedPath_.isEmpty()) {
        files << requestedPath_;
    } else {
        const QString programDir = programDir_.isEmpty() ? QCoreApplication::applicationDirPath() : programDir_;
        for (const QString& folder : searchFolders(programDir)) {
            for (const QString& name : plainFileNames()) {
                const QString path = QDir(folder).filePath(name);
                if (QFileInfo::exists(path)) files << path;
            }
        }
        plainNames = plainFileNames();
    }
    QStringList failures;
    for (const QString& name : files + plainNames) {
        auto library = std::make_unique<QLibrary>(name);
        if (library->load()) {
            status_ = QStringLiteral("已加载动态库：%1").arg(DisplayPath(library->fileName()));
            library_ = std::move(library);
            return true;
        }
        // Qt's message for a plain name names the last variant it tried ("liblibTavex.so.1.so").
        if (files.contains(name)) {
            failures << QStringLiteral("%1(%2)").arg(DisplayPath(name), library->errorString());
        }
    }
    library_.reset();
    if (!plainNames.isEmpty()) {
        const QString names = plainNames.join(QStringLiteral("、"));
        failures << (files.isEmpty() ? QStringLiteral("程序所在文件夹及系统的动态库搜索路径中都没有 %1").arg(names)
                                     : QStringLiteral("系统的动态库搜索路径中也没有 %1").arg(names));
    }
    status_ = QStringLiteral("未能加载动态库：%1").arg(failures.join(QStringLiteral("；")));
    return false;
}

void TavexBinding::release() {
    // Destroying a QLibrary does not unload it; the module stays mapped until exit.
    library_.reset();
    status_ = QStringLiteral("动态库已释放");
}

QFunctionPointer TavexBinding::resolve(const char* name) const { return library_ ? library_->resolve(name) : nullptr; }
