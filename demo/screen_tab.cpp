// SPDX-License-Identifier: Apache-2.0
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

// Builds two buttons that switch the screen on or off through one shared handler, which reads the
// trimmed card IP, makes the matching library call and reports success only for a return code of
// 0.
ScreenTab::ScreenTab(CommandContext& context) : context_(context) {
    FieldsOverButtons tab(this);
    tab.add(context_.serverButton(QStringLiteral("btnOpenScreenTCP"), QStringLiteral("软开屏【TCP】"),
                                  [this] { switchScreen(true); }));
    tab.add(context_.serverButton(QStringLiteral("btnCloseScreenTCP"), QStringLiteral("软关屏【TCP】"),
                                  [this] { switchScreen(false); }));
    tab.finish();
}

void ScreenTab::switchScreen(bool on) {
    context_.click([this, on] {
        const QByteArray ip = context_.settings().readCardIp(true);
        const CallLine line = CallLine::Net(ip, 3);
        const auto r = on ? PIXAVO_CALL(context_, line, StartPlay_Net, ip.constData(), 3)
                          : PIXAVO_CALL(context_, line, StopPlay_Net, ip.constData(), 3);
        // An empty result carries no return code, so nothing is reported here and *r must not be
        // read before this test. A nonzero code does reach the failure messages below.
        if (!r) return;
        if (on) {
            context_.presenter().styleC(*r == 0 ? QStringLiteral("软开屏成功！") : QStringLiteral("软开屏失败！"));
        } else {
            context_.presenter().styleC(*r == 0 ? QStringLiteral("软关屏成功！") : QStringLiteral("软关屏失败！"));
        }
    });
}
