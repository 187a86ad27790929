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
        const auto result = callExport<decltype(&::OpenServer)>("OpenServer", port);
        if (!result) return;
        const bool running = *result == 0;
        openServer_->setEnabled(!running);
        closeServer_->setEnabled(running);
        setServerButtonsEnabled(running);
    });
}

void PixavoWindow::onCloseServer() {
    click([this] {
        const auto result = callExport<decltype(&::CloseServer)>("CloseServer");
        if (!result) return;
        const bool stopped = *result == 0;
        openServer_->setEnabled(stopped);
        closeServer_->setEnabled(!stopped);
        setServerButtonsEnabled(!stopped);
    });
}
