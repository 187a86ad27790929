#include "tavex_binding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

TavexBinding::TavexBinding(QString requestedPath) : requestedPath_(std::move(requestedPath)) {}

QString TavexBinding::plainFileName() {
    return QSysInfo::productType() == QLatin1String("windows") ? QStringLiteral("Tavex.dll")
                                                                : QStringLiteral("libTavex.so");
}

bool TavexBinding::load() {
    QStringList candidates;
    if (!requestedPath_.isEmpty()) {
        candidates << requestedPath_;
    } else {
        const QString besideUs = QDir(QCoreApplication::applicationDirPath()).filePath(plainFileName());
        if (QFileInfo::exists(besideUs)) candidates << besideUs;
        candidates << plainFileName();  // the loader's normal search
    }
    QString lastError;
    for (const QString& name : candidates) {
        auto library = std::make_unique<QLibrary>(name);
        if (library->load()) {
            status_ = QStringLiteral("已加载动态库：%1").arg(QDir::toNativeSeparators(library->fileName()));
            library_ = std::move(library);
            return true;
        }
        lastError = library->errorString();
    }
    library_.reset();
    status_ = QStringLiteral("未能加载动态库 %1（%2）").arg(candidates.constLast(), lastError);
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
