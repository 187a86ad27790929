// SPDX-License-Identifier: Apache-2.0
// Message boxes are modal: while a click runs, a 10 ms timer records and closes
// whatever modal box is up, so the click returns and the test reads what was shown.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr;
};

class ModalCatcher : public QObject {
public:
    ModalCatcher();
    QList<ShownBox> boxes;

private:
    QTimer timer_;
};

#include <functional>

// Runs the action (a click, a close) and returns the boxes it showed.
QList<ShownBox> Collect(const std::function<void()>& action);
QList<ShownBox> ClickAndCollect(class QAbstractButton* button);
