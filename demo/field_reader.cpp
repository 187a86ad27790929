// SPDX-License-Identifier: Apache-2.0
#include "field_reader.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringEncoder>

namespace {

// Declared noreturn because callers go on as if the value were good: there is no return after a
// refusal.
[[noreturn]] void Refuse(const QString& caption, const QString& message) { throw FieldError{caption, message}; }

QString RangeMessage(const QString& caption, const QString& text, int min, int max) {
    return QStringLiteral("“%1”的内容“%2”超出范围 %3–%4，未发送。").arg(caption, text).arg(min).arg(max);
}

}  // namespace

QString FieldCaption(const QWidget* field) {
    // Trimmed before the colons are cut, since trailing blanks would hide them from endsWith. The
    // property is set by the AddLabeled helpers; a field without one is named by its object name.
    QString caption = field->property("caption").toString().trimmed();
    while (caption.endsWith(QChar(0xFF1A)) || caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption.isEmpty() ? field->objectName() : caption;
}

// value is written only on success, so a caller's preset survives a failure. A number too large
// for int, such as 99999999999, fails just like letters do.
bool ParseDecimal(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok) value = v;
    return ok;
}

int ReadInt(const QLineEdit* field) {
    int value = 0;
    if (!ParseDecimal(field->text(), value)) {
        const QString caption = FieldCaption(field);
        Refuse(caption, QStringLiteral("“%1”的内容“%2”不是有效的整数，未发送。").arg(caption, field->text()));
    }
    return value;
}

// Text that is no number is refused inside ReadInt(field) with its own message, so the range
// message appears only for real integers. Both ends of the range are allowed.
int ReadInt(const QLineEdit* field, int min, int max) {
    const int value = ReadInt(field);
    if (value < min || value > max)
        Refuse(FieldCaption(field), RangeMessage(FieldCaption(field), field->text(), min, max));
    return value;
}

int ReadMultiple(const QLineEdit* field, int min, int max, int step) {
    const int value = ReadInt(field, min, max);
    // With step 8, 64 passes and 60 is refused, as 60 % 8 is 4. Zero passes this test, so min has
    // to exclude it where it is unwanted. step must not be 0.
    if (value % step != 0) {
        const QString caption = FieldCaption(field);
        Refuse(caption, QStringLiteral("“%1”的内容“%2”不是%3的倍数(控制卡以%3像素为单位接收)，未发送。")
                            .arg(caption, field->text())
                            .arg(step));
    }
    return value;
}

int ReadIntOr(const QLineEdit* field, int fallback, int min, int max) {
    int value = fallback;
    // The fallback is returned without a range check, also for a number too large for int.
    if (!ParseDecimal(field->text(), value)) return fallback;
    if (value < min || value > max)
        Refuse(FieldCaption(field), RangeMessage(FieldCaption(field), field->text(), min, max));
    return value;
}

QStringList NotInGbk(const QString& text) {
    QStringList missing;
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    if (!encoder.isValid()) return missing;  // no GBK in this Qt: nothing can be judged
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is two QChars but one character. Taken together it is judged and named
        // once; split, each half would be encoded alone and reported as broken text.
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, width);
        // A fresh encoder for each character, so that an error from one cannot count against the
        // next.
        QStringEncoder one("GBK", QStringConverter::Flag::Stateless);
        const QByteArray bytes = one.encode(character);
        // A "?" in the output means a replaced character, unless the text itself has a "?" there.
        if ((one.hasError() || bytes == "?") && character != QLatin1String("?") && !missing.contains(character)) {
            missing << character;
        }
        i += width;
    }
    return missing;
}

QByteArray Gbk(const QString& text, const QString& caption) {
    QStringEncoder encoder("GBK");
    // Qt without ICU knows no GBK; the system's 8-bit code page is then the card's
    // code page on the Chinese systems the cards are used with.
    if (!encoder.isValid()) return text.toLocal8Bit();
    // The whole text is checked before it is encoded, so one message can name all the characters
    // that have to be changed.
    const QStringList missing = NotInGbk(text);
    if (!missing.isEmpty()) {
        Refuse(caption, QStringLiteral("“%1”中的字符“%2”不能用GBK表示(控制卡只收GBK文字，它们会变成“?”)，未发送。")
                            .arg(caption, missing.join(QStringLiteral("”“"))));
    }
    return encoder.encode(text);
}

QByteArray Gbk(const QLineEdit* field) { return Gbk(field->text(), FieldCaption(field)); }
QByteArray Gbk(const QPlainTextEdit* field) { return Gbk(field->toPlainText(), FieldCaption(field)); }

// The limit itself is still allowed. It counts bytes, not characters: 100 Chinese characters take
// 200 bytes in GBK.
void CheckLength(const QByteArray& bytes, int limit, const QString& caption, const QString& what) {
    if (bytes.size() <= limit) return;
    Refuse(caption, QStringLiteral("“%1”有%2字节(GBK)，%3最多容纳%4字节，未发送。")
                        .arg(caption)
                        .arg(bytes.size())
                        .arg(what)
                        .arg(limit));
}

// bytes is a member because the const char* conversion points into it; the pointer is good only
// while this object lives.
FileName8Bit::FileName8Bit(const QString& path) : path(path), bytes(QFile::encodeName(path)) {}

// Gives -1 when nothing is selected, for example in an empty box.
int Index(const QComboBox* box) { return box->currentIndex(); }
