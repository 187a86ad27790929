// SPDX-License-Identifier: Apache-2.0
#include "picture_check.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

// Runs its checks in order and returns the message for the first that fails: existence, plain
// file, opening, format, readability. The order matters, since the later checks need an open file
// and the earlier ones give the more exact reason.
QString PictureProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("图片“%1”不存在").arg(path);
    if (!info.isFile()) return QStringLiteral("“%1”不是文件").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("图片“%1”无法读取(%2)").arg(path, file.errorString());
    QImageReader reader(&file);
    // Detected from the opened file's content, so a JPEG renamed to .png is still refused.
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "png") return QStringLiteral("“%1”不是BMP或PNG图片").arg(path);
    if (!reader.canRead()) return QStringLiteral("图片“%1”无法解读").arg(path);
    return {};
}
