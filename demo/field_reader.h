// Reading the window's fields the way the library wants them: decimal integers, texts
// as GBK bytes, picture paths as the platform's 8-bit file names.
#pragma once

#include <QByteArray>
#include <QString>

class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QWidget;

// Thrown when a field meant to hold a number does not; ends the click before anything
// is sent.
struct FieldConversionError {
    QString field;  // the field's caption, without the trailing colon
    QString text;   // what it held
};

// A field's caption as the conversion message names it: "波特率：  " -> "波特率".
QString FieldCaption(const QWidget* field);

// Decimal integer with optional sign and surrounding blanks; throws FieldConversionError.
int ReadInt(const QLineEdit* field);
// The same, but a field without a number gives fallback instead of an error.
int ReadIntOr(const QLineEdit* field, int fallback);
bool ParseDecimal(const QString& text, int& value);

QByteArray Gbk(const QString& text);
QByteArray Gbk(const QLineEdit* field);
QByteArray Gbk(const QPlainTextEdit* field);
QByteArray FileName8Bit(const QString& path);

// Index of the selected drop-down item (0 for the first).
int Index(const QComboBox* box);
