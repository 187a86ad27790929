// SPDX-License-Identifier: Apache-2.0
// Lets a test drive the real pixavo program, started exactly as the README starts it:
// Qt loads this plugin into the program when QT_QPA_GENERIC_PLUGINS names it. Once the
// window is up it prints the status line and the locale, then either clicks the button
// named in PIXAVO_DRIVER_CLICK, printing every message box (and closing it), or grabs the
// window to the PNG named in PIXAVO_DRIVER_SCREENSHOT (on the tab PIXAVO_DRIVER_TAB, when
// given); then it releases the library and closes the window, which ends the program.
// Output lines: "status: ...", "locale: zh_CN 一月", "box: TITLE|TEXT|OK-TEXT",
// "screenshot: WIDTHxHEIGHT COLOURS".
#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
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
        // click's box must be caught from inside the click. A grab waits for the window
        // manager's first paint.
        const bool grab = qEnvironmentVariableIsSet("PIXAVO_DRIVER_SCREENSHOT");
        QTimer::singleShot(grab ? 500 : 0, this, [this, w] { drive(w); });
    }

    void drive(QWidget* w) {
        Print(QStringLiteral("status: ") + w->findChild<QLabel*>(QStringLiteral("lblLibraryStatus"))->toolTip());
        Print(QStringLiteral("locale: %1 %2").arg(QLocale().name(), w->locale().monthName(1)));
        const QString shot = qEnvironmentVariable("PIXAVO_DRIVER_SCREENSHOT");
        if (!shot.isEmpty()) {
            if (qEnvironmentVariableIsSet("PIXAVO_DRIVER_TAB")) {
                w->findChild<QTabWidget*>()->setCurrentIndex(qEnvironmentVariableIntValue("PIXAVO_DRIVER_TAB"));
                QApplication::processEvents();
            }
            grab(w, shot);
        } else {
            const QString name = qEnvironmentVariable("PIXAVO_DRIVER_CLICK");
            if (auto* b = w->findChild<QPushButton*>(name)) {
                b->click();
            } else {
                Print(QStringLiteral("no button ") + name);
            }
        }
        w->findChild<QPushButton*>(QStringLiteral("Button2"))->click();  // 释放DLL
        w->close();
    }

    // The window as the X server shows it; a blank grab has one or two colours.
    static void grab(QWidget* w, const QString& file) {
        const QImage image = w->screen()->grabWindow(w->winId()).toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
        }
        if (!image.save(file, "PNG")) Print(QStringLiteral("cannot write ") + file);
        Print(QStringLiteral("screenshot: %1x%2 %3").arg(image.width()).arg(image.height()).arg(colours.size()));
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
