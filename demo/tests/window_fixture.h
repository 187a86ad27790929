// SPDX-License-Identifier: Apache-2.0
// What the window tests share: the window opened headless, its controls found by name
// (also those kept out of the user's reach), the library's exports for setting a test's
// own ports, and the user's folders (settings, data) in a temporary folder of the test.
// Test N uses card address 127.200.0.N, COM port N and ports 12100 + N (local UDP port
// and card server); a test with several cards or ports takes several N.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "card_process.h"
#include "data_folder.h"
#include "modal_catcher.h"
#include "pixavo_window.h"
#include "tavex.h"

inline QString CardIp(int n) { return QStringLiteral("127.200.0.%1").arg(n); }
inline int Port(int n) { return 12100 + n; }

inline const QString kSystemNotice = QStringLiteral("系统提示");

class WindowFixture {
protected:
    std::unique_ptr<PixavoWindow> window_;
    QTemporaryDir home_;

    // Once per test process: settings and data land in the test's own folder.
    void isolateUserFolders() {
        qputenv("XDG_CONFIG_HOME", home_.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home_.filePath(QStringLiteral("data")).toLocal8Bit());
        SetApplicationIdentity();
    }

    PixavoWindow* open(const QString& library = qEnvironmentVariable("PIXAVO_LIBRARY"), bool allTabs = false) {
        window_ = std::make_unique<PixavoWindow>(library, allTabs);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get())) qFatal("window not exposed");
        return window_.get();
    }
    // A control of the window, also one kept out of the user's reach (its handler still
    // runs when the test clicks it).
    template <typename T = QPushButton>
    T* find(const char* name) const {
        T* w = window_->findChild<T*>(QString::fromLatin1(name));
        if (!w && window_->unreachable()) w = window_->unreachable()->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    void set(const char* field, const QString& text) const { find<QLineEdit>(field)->setText(text); }
    template <typename Fn>
    Fn exportOf(const char* name) const {
        auto f = reinterpret_cast<Fn>(window_->binding().resolve(name));
        if (!f) qFatal("library lacks %s", name);
        return f;
    }
    // The window of test n talks to card n; sends go out from this test's own UDP port.
    void pointAtCard(int n, int timeOutMs = 400) const {
        exportOf<decltype(&::BindNetworkCard)>("BindNetworkCard")("127.0.0.1", Port(n));
        exportOf<decltype(&::SetTimeOut)>("SetTimeOut")(timeOutMs, timeOutMs);
        set("lbEditCardIP", CardIp(n));
        set("lbEditComPort", QString::number(n));
    }
    bool mapSerial(int n, const CardProcess& card) const {
        const QByteArray link = (card.dir() + QStringLiteral("/tty")).toLocal8Bit();
        return exportOf<decltype(&::MapComPort)>("MapComPort")(n, link.constData()) == 0;
    }
    static QString writePicture(const QTemporaryDir& dir, const QString& name, Qt::GlobalColor colour, int width = 64,
                                int height = 32) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        if (!image.save(path, "BMP")) qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The call log's lines from the index on, as "复制" gives them.
    QStringList logLinesFrom(qsizetype first) const {
        const QStringList all = window_->callLog().lines();
        return all.mid(first);
    }
    qsizetype logSize() const { return window_->callLog().lines().size(); }

    // One box, exactly as shown.
    static void expectBox(const QList<ShownBox>& boxes, const QString& title, const QString& text,
                          QMessageBox::Icon icon, QWidget* owner) {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, title);
        QCOMPARE(boxes[0].text, text);
        QCOMPARE(boxes[0].icon, icon);
        QCOMPARE(boxes[0].owner, owner);
    }
};
