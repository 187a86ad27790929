// SPDX-License-Identifier: Apache-2.0
#include "elided_label.h"

#include <QPainter>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // Its width is what the row leaves over, whatever the text's length.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The row may squeeze the label down to a single pixel; the text does not hold it open.
    setMinimumWidth(1);
}

void ElidedLabel::setFullText(const QString& text) {
    setText(text);
    setToolTip(text);
    setAccessibleDescription(text);
}

// Replaces QLabel's own painting. The text is shortened anew at each paint for the current width,
// so text() keeps the whole string and a wider label shows more of it.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QRect area = contentsRect();
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}
