// SPDX-License-Identifier: Apache-2.0
// A one-line label that never widens its row: a text too long for it is shown with
// "…" in the middle, and the whole text is its tooltip and accessible description.
#pragma once

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};
