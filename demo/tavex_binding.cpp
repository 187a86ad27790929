// SPDX-License-Identifier: Apache-2.0
#include "tavex_binding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include "tavex.h"

#ifndef PIXAVO_BIN_TO_LIB
#define PIXAVO_BIN_TO_LIB "../lib"
#endif

TavexBinding::TavexBinding(QString requestedPath, QString programDir)
    : requestedPath_(std::move(requestedPath)), programDir_(std::move(programDir)) {}

QStringList TavexBinding::plainFileNames() {
    if (QSysInfo::productType() == QLatin1String("windows")) return {QStringLiteral("Tavex.dll")};
    return {QStringLiteral("libTavex.so.%1").arg(TAVEX_VERSION_MAJOR), QStringLiteral("libTavex.so")};
}

QStringList TavexBinding::searchFolders(const QString& programDir) {
    const QDir dir(programDir);
    QStringList folders{dir.absolutePath()};
    // bin/pixavo next to lib/libTavex.so.1 after cmake --install, whatever the prefix.
    const QString installed = QDir::cleanPath(dir.absoluteFilePath(QStringLiteral(PIXAVO_BIN_TO_LIB)));
    if (!folders.contains(installed)) folders << installed;
    return folders;
}

bool TavexBinding::load() {
    QStringList candidates;
    if (!requestedPath_.isEmpty()) {
        candidates << requestedPath_;
    } else {
        const QString programDir = programDir_.isEmpty() ? QCoreApplication::applicationDirPath() : programDir_;
        for (const QString& folder : searchFolders(programDir)) {
            for (const QString& name : plainFileNames()) {
                const QString path = QDir(folder).filePath(name);
                if (QFileInfo::exists(path)) candidates << path;
            }
        }
        candidates << plainFileNames();  // the loader's normal search
    }
    QStringList errors;
    for (const QString& name : candidates) {
        auto library = std::make_unique<QLibrary>(name);
        if (library->load()) {
            status_ = QStringLiteral("已加载动态库：%1").arg(QDir::toNativeSeparators(library->fileName()));
            library_ = std::move(library);
            return true;
        }
        errors << library->errorString();
    }
    library_.reset();
    status_ = QStringLiteral("未能加载动态库 %1（%2）").arg(candidates.join(QStringLiteral("、")), errors.constLast());
    return false;
}

void TavexBinding::release() {
    // Destroying a QLibrary does not unload it; the module stays mapped until exit.
    library_.reset();
    status_ = QStringLiteral("动态库已释放");
}

QFunctionPointer TavexBinding::resolve(const char* name) const {
    return library_ ? library_->resolve(name) : nullptr;
}
