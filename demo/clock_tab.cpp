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
    row->addWidget(
        context_.button(QStringLiteral("btnTimeCheckUDP"), QStringLiteral("校验时间【UDP】"), [this] { checkUdp(); }));
    QPushButton* rs485 = context_.button(QStringLiteral("btnTimeCheckRS485"), QStringLiteral("校验时间【RS485】"),
                                         [this] { checkRs485(); });
    row->addWidget(rs485);
    context_.keepOutOfReach(rs485);
    row->addStretch(1);
}

void ClockTab::checkUdp() {
    context_.click([this] {
        const QByteArray ip = context_.settings().readCardIp();
        if (const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, 1), TimeCheck_Net, ip.constData(), 1))
            showResult(*r);
    });
}

void ClockTab::checkRs485() {
    context_.click([this] {
        // Its first step would hand a serial callback setter a function; the library
        // offers none, so the step is left out and the check itself goes ahead.
        if (!context_.binding().resolve("SetComCallBack"))
            context_.note(QStringLiteral("动态库未提供SetComCallBack，跳过设置串口回调"));
        const SettingsStrip& s = context_.settings();
        const QByteArray address = Gbk(s.rs485Address());
        const int port = ReadIntOr(s.comPort(), 1);
        const int baud = ReadIntOr(s.baudRate(), 9600);
        const auto r = PIXAVO_CALL(context_, CallLine::Com(address, s.serialType(), port, baud), TimeCheck_Com,
                                   address.constData(), s.serialType(), port, baud);
        // Reachable only with --all-tabs; a click that sent something ends with a box.
        if (r) showResult(*r);
    });
}

void ClockTab::showResult(int result) const {
    context_.presenter().styleA(QStringLiteral("系统提示"),
                                result == 0 ? QStringLiteral("校验成功") : QStringLiteral("校验失败"), result == 0);
}
