// SPDX-License-Identifier: Apache-2.0
// Lets a test drive the real pixavo program, started exactly as the README starts it:
// Qt loads this plugin into the program when QT_QPA_GENERIC_PLUGINS names it. Once the
// window is up it prints the status line, clicks the button named in PIXAVO_DRIVER_CLICK,
// prints every message box (and closes it), then releases the library and closes the
// window, which ends the program. Output lines: "status: ...", "box: TITLE|TEXT|OK-TEXT".
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void Print(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

class Driver : public QObject {
public:
    Driver() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }

private:
    QWidget* window() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->findChild<QLabel*>(QStringLiteral("lblLibraryStatus"))) return w;
        }
        return nullptr;
    }

    // Runs inside the click's modal loop too: records and closes each box.
    void tick() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->property("seen").toBool()) return;
            box->setProperty("seen", true);
            const QAbstractButton* ok = box->button(QMessageBox::Ok);
            Print(QStringLiteral("box: %1|%2|%3").arg(box->windowTitle(), box->text(), ok ? ok->text() : QString()));
            box->done(QMessageBox::Ok);
            return;
        }
        if (started_) return;
        QWidget* w = window();
        if (!w) return;
        started_ = true;
        // Not from this timer: it does not fire again while its own handler runs, and the
        // click's box must be caught from inside the click.
        QTimer::singleShot(0, this, [this, w] { drive(w); });
    }

    void drive(QWidget* w) {
        Print(QStringLiteral("status: ") + w->findChild<QLabel*>(QStringLiteral("lblLibraryStatus"))->text());
        const QString name = qEnvironmentVariable("PIXAVO_DRIVER_CLICK");
        if (auto* b = w->findChild<QPushButton*>(name)) {
            b->click();
        } else {
            Print(QStringLiteral("no button ") + name);
        }
        w->findChild<QPushButton*>(QStringLiteral("Button2"))->click();  // 释放DLL
        w->close();
    }

    QTimer timer_;
    bool started_ = false;
};

}  // namespace

class PixavoDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "pixavo_driver.json")
public:
    QObject* create(const QString& key, const QString&) override {
        return key == QLatin1String("pixavo_driver") ? new Driver : nullptr;
    }
};

#include "pixavo_driver_plugin.moc"
