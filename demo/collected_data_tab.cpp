// SPDX-License-Identifier: Apache-2.0
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

CollectedDataTab::CollectedDataTab(CommandContext& context) : context_(context) {
    FieldsOverButtons tab(this);
    typeNo_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("lbEditTypeNo"), QStringLiteral("种类编号： "), QStringLiteral("41"));
    content_ = AddLabeledEdit(tab.fields, 1, 0, QStringLiteral("lbEditContent"), QStringLiteral("显示信息： "), QStringLiteral("2015"));
    tab.add(context_.serverButton(QStringLiteral("btnCollectionDataTCP"), QStringLiteral("发送实时采集【TCP】"), [this] { send(3); }));
    tab.add(context_.button(QStringLiteral("Button16"), QStringLiteral("发送实时采集【UDP】"), [this] { send(1); }));
    tab.add(context_.button(QStringLiteral("Button6"), QStringLiteral("发送实时采集【COM】"), [this] { sendCom(); }));
    tab.finish();
}

void CollectedDataTab::send(int netMode) {
    const SettingsStrip& s = context_.settings();
    if (netMode == 1 && (s.cardIp()->text().isEmpty() || typeNo_->text().isEmpty())) return;
    context_.click([this, &s, netMode] {
        const QByteArray text = Gbk(content_);
        const QByteArray ip = Gbk(s.cardIp());
        const int typeNo = ReadInt(typeNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(context_, SendCollectionData_Net, text.constData(), ip.constData(), netMode, typeNo, 1, 1, 1);
        if (!r) return;
        if (netMode == 3) {
            // The server send alone shows the library's code.
            context_.presenter().styleAInformation(QString(), *r == 0 ? QStringLiteral("发送成功！")
                                                                        : QStringLiteral("发送失败！返回码：%1").arg(*r));
        } else {
            context_.presenter().sent(*r);
        }
    });
}

void CollectedDataTab::sendCom() {
    context_.click([this] {
        const SettingsStrip& s = context_.settings();
        const QByteArray text = Gbk(content_);
        const QByteArray address = Gbk(s.rs485Address());
        const int port = ReadInt(s.comPort());
        const int baud = ReadInt(s.baudRate());
        const int typeNo = ReadInt(typeNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(context_, SendCollectionData_Com, text.constData(), address.constData(), s.serialType(),
                                   port, baud, typeNo, 1, 1, 1);
        if (r) context_.presenter().sent(*r);
    });
}
