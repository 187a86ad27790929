// SPDX-License-Identifier: Apache-2.0
// Opens the real window on the display it is given (Xvfb under ctest), grabs its client
// area from the X server to a PNG and checks that it has the window's size and is not
// blank.
//   pixavo_screenshot --library PATH --out FILE.png [--tab INDEX] [--all-tabs]
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

#include "data_folder.h"
#include "pixavo_window.h"
#include "qt_chinese.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SetApplicationIdentity();
    QCommandLineParser parser;
    const QCommandLineOption library(QStringLiteral("library"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption tab(QStringLiteral("tab"), QString(), QStringLiteral("INDEX"));
    const QCommandLineOption allTabs(QStringLiteral("all-tabs"));
    parser.addOptions({library, out, tab, allTabs});
    parser.process(app);
    QTextStream err(stderr);

    InstallQtChinese(app);
    PixavoWindow window(parser.value(library), parser.isSet(allTabs));
    if (parser.isSet(tab)) {
        auto* tabs = window.findChild<QTabWidget*>();
        const int index = parser.value(tab).toInt();
        if (index < 0 || index >= tabs->count()) {
            err << "no tab " << index << " (" << tabs->count() << " tabs)\n";
            return 1;
        }
        tabs->setCurrentIndex(index);
    }
    window.show();
    window.centre();
    if (!QTest::qWaitForWindowExposed(&window)) {
        err << "the window was not exposed\n";
        return 1;
    }
    QTest::qWait(300);  // the first paint after the window manager placed it
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    if (!shot.save(parser.value(out), "PNG")) {
        err << "cannot write " << parser.value(out) << "\n";
        return 1;
    }
    if (shot.width() != PixavoWindow::kClientWidth || shot.height() <= PixavoWindow::kClientHeight) {
        err << "screenshot is " << shot.width() << "x" << shot.height() << ", expected " << PixavoWindow::kClientWidth
            << " wide and more than " << PixavoWindow::kClientHeight << " high\n";
        return 1;
    }
    // Rendered captions, frames and fields give many shades; a blank grab gives one.
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    }
    if (colours.size() < 16) {
        err << "screenshot looks blank (" << colours.size() << " colours)\n";
        return 1;
    }
    QTextStream(stdout) << "screenshot " << parser.value(out) << ": " << shot.width() << "x" << shot.height() << ", "
                        << colours.size() << " colours\n";
    return 0;
}
