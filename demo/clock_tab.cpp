// SPDX-License-Identifier: Apache-2.0
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

ClockTab::ClockTab(CommandContext& context) : context_(context) {
    auto* row = new QHBoxLayout(this);
    row->addWidget(context_.button(QStringLiteral("btnTimeCheckUDP"), QStringLiteral("校验时间【UDP】"), [this] { checkUdp(); }));
    QPushButton* rs485 = context_.button(QStringLiteral("btnTimeCheckRS485"), QStringLiteral("校验时间【RS485】"), [this] { checkRs485(); });
    row->addWidget(rs485);
    context_.keepOutOfReach(rs485);
    row->addStretch(1);
}

void ClockTab::checkUdp() {
    context_.click([this] {
        const QByteArray ip = Gbk(context_.settings().cardIp());
        if (const auto r = PIXAVO_CALL(context_, TimeCheck_Net, ip.constData(), 1)) {
            context_.presenter().styleA(QStringLiteral("系统提示"), *r == 0 ? QStringLiteral("校验成功") : QStringLiteral("校验失败"),
                                        *r == 0);
        }
    });
}

void ClockTab::checkRs485() {
    context_.click([this] {
        // Its first step asks for a serial callback setter the library does not offer.
        if (!context_.binding().resolve("SetComCallBack")) context_.presenter().notOffered("SetComCallBack");
        const SettingsStrip& s = context_.settings();
        const QByteArray address = Gbk(s.rs485Address());
        const auto r = PIXAVO_CALL(context_, TimeCheck_Com, address.constData(), s.serialType(), ReadIntOr(s.comPort(), 1),
                                   ReadIntOr(s.baudRate(), 9600));
        // Reachable only with --all-tabs; a click that sent something ends with a box.
        if (r) {
            context_.presenter().styleA(QStringLiteral("系统提示"), *r == 0 ? QStringLiteral("校验成功") : QStringLiteral("校验失败"),
                                        *r == 0);
        }
    });
}
