// SPDX-License-Identifier: Apache-2.0
#include "field_reader.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>

QString FieldCaption(const QWidget* field) {
    QString caption = field->property("caption").toString().trimmed();
    while (caption.endsWith(QChar(0xFF1A)) || caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption.isEmpty() ? field->objectName() : caption;
}

bool ParseDecimal(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) value = v;
    return ok;
}

int ReadInt(const QLineEdit* field) {
    int value = 0;
    if (!ParseDecimal(field->text(), value)) throw FieldConversionError{FieldCaption(field), field->text(), {}};
    return value;
}

int ReadInt(const QLineEdit* field, int min, int max) {
    const int value = ReadInt(field);
    if (value < min || value > max) throw FieldConversionError{FieldCaption(field), field->text(), {{min, max}}};
    return value;
}

int ReadIntOr(const QLineEdit* field, int fallback, int min, int max) {
    int value = fallback;
    if (!ParseDecimal(field->text(), value)) return fallback;
    if (value < min || value > max) throw FieldConversionError{FieldCaption(field), field->text(), {{min, max}}};
    return value;
}

QByteArray Gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    // Qt without ICU knows no GBK; the system's 8-bit code page is then the card's
    // code page on the Chinese systems the cards are used with.
    if (!encoder.isValid()) return text.toLocal8Bit();
    QByteArray bytes = encoder.encode(text);
    return bytes;
}

QByteArray Gbk(const QLineEdit* field) { return Gbk(field->text()); }
QByteArray Gbk(const QPlainTextEdit* field) { return Gbk(field->toPlainText()); }

QByteArray FileName8Bit(const QString& path) { return QFile::encodeName(path); }

int Index(const QComboBox* box) { return box->currentIndex(); }
