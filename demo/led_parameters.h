// SPDX-License-Identifier: Apache-2.0
// Turning a card parameter reply (the "读参数" buttons) into what the fields show.
#pragma once

#include <QString>
#include <QStringList>

// Kind 1: sixteen hex digits -> eight decimal numbers; empty list if malformed.
QStringList InnerCodeNumbers(const QString& reply);
// Kind 2: characters 1-4 the width, 5-12 the height.
QPair<QString, QString> ScreenSize(const QString& reply);
// Kind 3: "1" single colour, "2" double colour; otherwise the reply itself.
QString ScreenColourName(const QString& reply);
// Kind 5: "0" off, "1" on; otherwise the reply itself.
QString PlayStateName(const QString& reply);
