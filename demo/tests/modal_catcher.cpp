// SPDX-License-Identifier: Apache-2.0
#include "modal_catcher.h"

#include <QAbstractButton>
#include <QApplication>

// Polls for an active message box, records it and closes it with Ok, so that an action blocked in
// a modal box returns and Collect can hand back what was shown.
ModalCatcher::ModalCatcher() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("caught").toBool()) return;
        // Marked before closing, so a later tick cannot record the same box twice.
        box->setProperty("caught", true);
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
        box->done(QMessageBox::Ok);
    });
    timer_.start();
}

QList<ShownBox> Collect(const std::function<void()>& action) {
    ModalCatcher catcher;
    action();
    return catcher.boxes;
}

QList<ShownBox> ClickAndCollect(QAbstractButton* button) {
    return Collect([button] { button->click(); });
}
