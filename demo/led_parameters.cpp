// SPDX-License-Identifier: Apache-2.0
#include "led_parameters.h"

// Plain conversions from a reply string to display text, by fixed positions or exact match. They
// keep no state and touch no widget.
QStringList InnerCodeNumbers(const QString& reply) {
    QStringList numbers;
    if (reply.size() < 16) return numbers;
    for (int i = 0; i < 8; ++i) {
        bool ok = false;
        // Digits 2i and 2i+1 make one number: a reply starting "0A1F" gives "10", then "31". One
        // bad pair discards the numbers already gathered, so a caller gets eight or none.
        const int value = reply.mid(i * 2, 2).toInt(&ok, 16);
        if (!ok) return {};
        numbers << QString::number(value);
    }
    return numbers;
}

// mid() past the end yields an empty string, so a short reply gives short or empty parts.
QPair<QString, QString> ScreenSize(const QString& reply) { return {reply.mid(0, 4), reply.mid(4, 8)}; }

QString ScreenColourName(const QString& reply) {
    if (reply == QLatin1String("1")) return QStringLiteral("单基色");
    if (reply == QLatin1String("2")) return QStringLiteral("双基色");
    return reply;
}

QString PlayStateName(const QString& reply) {
    if (reply == QLatin1String("0")) return QStringLiteral("LED关屏");
    if (reply == QLatin1String("1")) return QStringLiteral("LED开屏");
    return reply;
}
