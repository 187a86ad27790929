// SPDX-License-Identifier: Apache-2.0
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"
#include "text_limits.h"

BarScreenTab::BarScreenTab(CommandContext& context) : context_(context) {
    FieldsOverButtons tab(this);
    QGridLayout* g = tab.fields;
    content_ =
        AddLabeledEdit(g, 0, 0, QStringLiteral("edtBarContent"), QStringLiteral("显示内容： "), QStringLiteral("测试"));
    address_ =
        AddLabeledEdit(g, 0, 2, QStringLiteral("edtBarAddress"), QStringLiteral("显示屏地址："), QStringLiteral("0"));
    colour_ = AddLabeledCombo(
        g, 0, 4, QStringLiteral("cmbBarColour"), QStringLiteral("显示颜色："),
        {QStringLiteral("无"), QStringLiteral("红色"), QStringLiteral("绿色"), QStringLiteral("黄色")}, 1);
    charsPerScreen_ = AddLabeledEdit(g, 1, 0, QStringLiteral("edtBarCharsPerScreen"), QStringLiteral("每屏汉字数："),
                                     QStringLiteral("4"));
    totalScreens_ =
        AddLabeledEdit(g, 1, 2, QStringLiteral("edtBarTotalScreens"), QStringLiteral("总屏数："), QStringLiteral("1"));
    subScreen_ =
        AddLabeledEdit(g, 1, 4, QStringLiteral("edtBarSubScreen"), QStringLiteral("子屏号："), QStringLiteral("1"));
    loops_ =
        AddLabeledEdit(g, 2, 0, QStringLiteral("edtBarLoops"), QStringLiteral("总循环次数："), QStringLiteral("0"));
    AddNote(g, 2, 2, QStringLiteral("0为一直循环"));
    powerOff_ = AddLabeledCombo(g, 2, 4, QStringLiteral("cmbBarPowerOff"), QStringLiteral("掉电保存："),
                                {QStringLiteral("掉电保存"), QStringLiteral("掉电不保存")}, 1);
    speed_ =
        AddLabeledCombo(g, 3, 0, QStringLiteral("cmbBarSpeed"), QStringLiteral("移动速度："),
                        {QStringLiteral("0---最快"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                         QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7---最慢")},
                        1);
    stayTime_ = AddLabeledEdit(g, 3, 2, QStringLiteral("edtBarStayTime"), QStringLiteral("停留时间(*5秒)："),
                               QStringLiteral("1"));
    AddNote(g, 3, 4, QStringLiteral("255为静止显示"));
    flashStart_ = AddLabeledEdit(g, 4, 0, QStringLiteral("edtBarFlashStart"), QStringLiteral("闪烁起始字节："),
                                 QStringLiteral("0"));
    flashLength_ = AddLabeledEdit(g, 4, 2, QStringLiteral("edtBarFlashLength"), QStringLiteral("闪烁字节长度："),
                                  QStringLiteral("0"));
    moveIn_ = AddLabeledCombo(g, 5, 0, QStringLiteral("cmbBarMoveIn"), QStringLiteral("移入方式："), Effects(), 0);
    moveOut_ = AddLabeledCombo(g, 5, 2, QStringLiteral("cmbBarMoveOut"), QStringLiteral("移出方式："), Effects(), 0);
    tab.add(
        context_.button(QStringLiteral("btnSendBarContent"), QStringLiteral("发送内容【COM】"), [this] { send(); }));
    tab.finish();
}

void BarScreenTab::send() {
    context_.click([this] {
        const SettingsStrip& s = context_.settings();
        const QByteArray text = Gbk(content_);
        const int port = ReadInt(s.comPort());
        const int baud = ReadInt(s.baudRate());
        const int address = ReadInt(address_, 0, kByteMax);
        // Fewer than one character per screen leaves no room for text.
        const int chars = ReadInt(charsPerScreen_, 1, kByteMax);
        const int screens = ReadInt(totalScreens_);
        const int subScreen = ReadInt(subScreen_);
        const int loops = ReadInt(loops_, 0, kWordMax);
        const int stay = ReadInt(stayTime_, 0, kByteMax);
        const int flashStart = ReadInt(flashStart_, 0, kByteMax);
        const int flashLength = ReadInt(flashLength_, 0, kByteMax);
        const int powerOffSave = Index(powerOff_) == 0 ? 1 : 0;
        // A screen that scrolls straight on may show a character across its edge.
        const bool keepWhole = !(Index(moveIn_) == 2 && stay == 0);
        if (BarScreenFrameBytes(text, chars, 0, false, keepWhole) > kFrameBytes) {
            const QString caption = FieldCaption(content_);
            throw FieldError{caption,
                             QStringLiteral("“%1”有%2字节(GBK)，每屏%3个汉字时条屏一帧最多容纳%4字节，未发送。")
                                 .arg(caption)
                                 .arg(text.size())
                                 .arg(chars)
                                 .arg(BarScreenTextLimit(chars, 0, false))};
        }
        const auto r =
            PIXAVO_CALL(context_, CallLine::Com({}, 1, port, baud), SendContent2BarScreen_Com, text.constData(), 1,
                        port, baud, address, Index(colour_), chars, screens, subScreen, loops, Index(moveIn_),
                        Index(moveOut_), stay, Index(speed_), flashStart, flashLength, powerOffSave);
        if (r) context_.presenter().sent(*r);
    });
}
