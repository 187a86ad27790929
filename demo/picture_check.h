// SPDX-License-Identifier: Apache-2.0
// Whether the library will be able to read a picture field's file, asked before a
// template or group takes it: the library reads a picture only when it sends, and then
// can say no more than 1.
#pragma once

#include <QString>

// Empty when the file is a BMP or PNG picture that can be read; else why not, naming it:
// "图片“E:\1.bmp”不存在".
QString PictureProblem(const QString& path);
