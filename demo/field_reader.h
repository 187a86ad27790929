// SPDX-License-Identifier: Apache-2.0
// Reading the window's fields the way the library wants them: decimal integers, texts
// as GBK bytes, picture paths as the platform's 8-bit file names.
#pragma once

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>
#include <utility>

class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QWidget;

// Thrown when a field meant to hold a number does not, or holds one that the card's
// field cannot carry; ends the click before anything is sent.
struct FieldConversionError {
    QString field;  // the field's caption, without the trailing colon
    QString text;   // what it held
    std::optional<std::pair<int, int>> range;  // set when a number was out of it
};

// A field's caption as the conversion message names it: "波特率：  " -> "波特率".
QString FieldCaption(const QWidget* field);

// Decimal integer with optional sign and surrounding blanks; throws FieldConversionError.
int ReadInt(const QLineEdit* field);
// The same, and a number outside [min, max] is refused too (a byte field takes 0-255;
// the library would send only the low bits).
int ReadInt(const QLineEdit* field, int min, int max);
// A field without a number gives fallback instead of an error; a number outside
// [min, max] is refused.
int ReadIntOr(const QLineEdit* field, int fallback, int min = std::numeric_limits<int>::min(),
              int max = std::numeric_limits<int>::max());
bool ParseDecimal(const QString& text, int& value);

QByteArray Gbk(const QString& text);
QByteArray Gbk(const QLineEdit* field);
QByteArray Gbk(const QPlainTextEdit* field);
QByteArray FileName8Bit(const QString& path);

// Index of the selected drop-down item (0 for the first).
int Index(const QComboBox* box);
