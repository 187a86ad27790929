// The card server's buttons on the settings strip.
#include <QLineEdit>
#include <QPushButton>

#include "pixavo_window.h"
#include "tavex.h"

void PixavoWindow::onOpenServer() {
    if (serverPort_->text().trimmed().isEmpty()) {
        presenter_.styleB(QStringLiteral("端口不能为空"), false);
        return;
    }
    click([this] {
        const int port = ReadInt(serverPort_);
        // The library would take the port modulo 65536 and listen somewhere else.
        if (port < 1 || port > 65535) {
            presenter_.styleB(QStringLiteral("端口%1超出范围(1–65535)，未打开服务").arg(port), false);
            return;
        }
        const auto result = PIXAVO_CALL(OpenServer, port);
        if (!result) return;
        if (*result != 0) {
            // The buttons stay as they were: nothing started.
            presenter_.styleB(QStringLiteral("打开服务失败：端口%1无法监听(可能已被其他程序占用)").arg(port), false);
            return;
        }
        openServer_->setEnabled(false);
        closeServer_->setEnabled(true);
        setServerButtonsEnabled(true);
    });
}

void PixavoWindow::onCloseServer() {
    click([this] {
        const auto result = PIXAVO_CALL(CloseServer);
        if (!result) return;
        const bool stopped = *result == 0;
        openServer_->setEnabled(stopped);
        closeServer_->setEnabled(!stopped);
        setServerButtonsEnabled(!stopped);
    });
}
