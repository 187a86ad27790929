// SPDX-License-Identifier: Apache-2.0
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

PlayPageTab::PlayPageTab(CommandContext& context) : context_(context) {
    FieldsOverButtons tab(this);
    pageNo_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("LabeledEdit21"), QStringLiteral("页序号：  "),
                             QStringLiteral("1"));
    tab.add(context_.serverButton(QStringLiteral("btnPlayPageTCP"), QStringLiteral("发送点播显示页【TCP】"),
                                  [this] { send(3); }));
    tab.add(context_.button(QStringLiteral("btnPlayPageUDP"), QStringLiteral("发送点播显示页【UDP】"),
                            [this] { send(1); }));
    tab.add(context_.button(QStringLiteral("btnplaypagecom"), QStringLiteral("发送点播显示页【COM】"),
                            [this] { sendCom(); }));
    tab.finish();
}

void PlayPageTab::send(int netMode) {
    context_.click([this, netMode] {
        const QByteArray ip = context_.settings().readCardIp(true);
        const int page = ReadInt(pageNo_, 0, kByteMax);
        if (const auto r =
                PIXAVO_CALL(context_, CallLine::Net(ip, netMode), PlayShowPage_Net, ip.constData(), netMode, page)) {
            context_.presenter().sent(*r);
        }
    });
}

void PlayPageTab::sendCom() {
    context_.click([this] {
        SerialSettings line = context_.settings().readSerial();
        line.rs485Address = line.rs485Address.trimmed();
        const int page = ReadInt(pageNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(context_, line.line(), PlayShowPage_Com, line.rs485Address.constData(),
                                   line.lineType, line.comPort, line.baudRate, page);
        if (r) context_.presenter().styleC(*r == 0 ? QStringLiteral("发送成功") : QStringLiteral("发送失败"));
    });
}
