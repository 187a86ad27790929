// SPDX-License-Identifier: Apache-2.0
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "result_meaning.h"
#include "tabs.h"
#include "tavex.h"
#include "text_limits.h"

CollectedDataTab::CollectedDataTab(CommandContext& context) : context_(context) {
    FieldsOverButtons tab(this);
    typeNo_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("lbEditTypeNo"), QStringLiteral("种类编号： "),
                             QStringLiteral("41"));
    content_ = AddLabeledEdit(tab.fields, 1, 0, QStringLiteral("lbEditContent"), QStringLiteral("显示信息： "),
                              QStringLiteral("2015"));
    tab.add(context_.serverButton(QStringLiteral("btnCollectionDataTCP"), QStringLiteral("发送实时采集【TCP】"),
                                  [this] { send(3); }));
    tab.add(context_.button(QStringLiteral("Button16"), QStringLiteral("发送实时采集【UDP】"), [this] { send(1); }));
    tab.add(context_.button(QStringLiteral("Button6"), QStringLiteral("发送实时采集【COM】"), [this] { sendCom(); }));
    tab.finish();
}

void CollectedDataTab::send(int netMode) {
    const SettingsStrip& s = context_.settings();
    if (netMode == 1 && (s.cardIp()->text().isEmpty() || typeNo_->text().isEmpty())) {
        context_.note(s.cardIp()->text().isEmpty() ? QStringLiteral("未发送：控制卡IP为空")
                                                   : QStringLiteral("未发送：种类编号为空"));
        return;
    }
    context_.click([this, &s, netMode] {
        const QByteArray text = readContent();
        const QByteArray ip = s.readCardIp();
        const int typeNo = ReadInt(typeNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, netMode), SendCollectionData_Net, text.constData(),
                                   ip.constData(), netMode, typeNo, 1, 1, 1);
        if (!r) return;
        if (netMode == 3) {
            // The server send alone shows the library's code, and what it means.
            context_.presenter().styleAInformation(
                QString(), *r == 0 ? QStringLiteral("发送成功！")
                                   : QStringLiteral("发送失败！返回码：%1(%2)")
                                         .arg(*r)
                                         .arg(ResultMeaning(QStringLiteral("SendCollectionData_Net"), *r)));
        } else {
            context_.presenter().sent(*r);
        }
    });
}

void CollectedDataTab::sendCom() {
    context_.click([this] {
        const QByteArray text = readContent();
        const SerialSettings line = context_.settings().readSerial();
        const int typeNo = ReadInt(typeNo_, 0, kByteMax);
        const auto r =
            PIXAVO_CALL(context_, line.line(), SendCollectionData_Com, text.constData(), line.rs485Address.constData(),
                        line.lineType, line.comPort, line.baudRate, typeNo, 1, 1, 1);
        if (r) context_.presenter().sent(*r);
    });
}

QByteArray CollectedDataTab::readContent() const {
    const QByteArray text = Gbk(content_);
    CheckLength(text, kCollectedValueLimit, FieldCaption(content_), QStringLiteral("实时采集的内容"));
    return text;
}
