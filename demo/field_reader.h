// SPDX-License-Identifier: Apache-2.0
// Reading the window's fields the way the library wants them: decimal integers, texts
// as GBK bytes, picture paths as the platform's 8-bit file names. A field whose content
// the card's field cannot carry ends the click before anything is sent.
#pragma once

#include <QByteArray>
#include <QString>

#include <limits>

class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QWidget;

// Thrown when a field cannot be sent as it is; message is the whole sentence shown.
struct FieldError {
    QString field;    // the field's caption, without the trailing colon
    QString message;  // e.g. "“波特率”的内容“96O0”不是有效的整数，未发送。"
};

// A field's caption as the messages name it: "波特率：  " -> "波特率".
QString FieldCaption(const QWidget* field);

// Decimal integer with optional sign and surrounding blanks; throws FieldError.
int ReadInt(const QLineEdit* field);
// The same, and a number outside [min, max] is refused too (a byte field takes 0-255;
// the library would send only the low bits).
int ReadInt(const QLineEdit* field, int min, int max);
// A number in [min, max] that is a multiple of step (area widths travel in units of 8).
int ReadMultiple(const QLineEdit* field, int min, int max, int step);
// A field without a number gives fallback instead of an error; a number outside
// [min, max] is refused.
int ReadIntOr(const QLineEdit* field, int fallback, int min = std::numeric_limits<int>::min(),
              int max = std::numeric_limits<int>::max());
bool ParseDecimal(const QString& text, int& value);

// The text in GBK; a character GBK cannot carry (it would reach the card as "?") is
// refused, naming every such character.
QByteArray Gbk(const QString& text, const QString& caption);
QByteArray Gbk(const QLineEdit* field);
QByteArray Gbk(const QPlainTextEdit* field);
// The characters of text that GBK cannot carry, each once, in order.
QStringList NotInGbk(const QString& text);
// Refuses bytes longer than limit: "“显示信息”有3200字节(GBK)，<what>最多容纳2919字节，未发送。"
void CheckLength(const QByteArray& bytes, int limit, const QString& caption, const QString& what);

// A picture path as the library opens it; the call log shows the path, not its bytes.
struct FileName8Bit {
    explicit FileName8Bit(const QString& path);
    operator const char*() const { return bytes.constData(); }  // NOLINT: passed straight to the export
    QString path;
    QByteArray bytes;
};

// Index of the selected drop-down item (0 for the first).
int Index(const QComboBox* box);
