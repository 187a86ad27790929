// SPDX-License-Identifier: Apache-2.0
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"
#include "text_limits.h"

// The three buttons share one text field: the two network ones differ only in the net mode they
// pass to send, while the serial one goes to sendCom, which never reads the forwarding port.
VoiceTab::VoiceTab(CommandContext& context) : context_(context) {
    FieldsOverButtons tab(this);
    forwardPort_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("editRSPort"), QStringLiteral("转发端口："),
                                  QStringLiteral("1"));
    AddNote(tab.fields, 0, 2, QStringLiteral("(1--RS232的1口；2-RS232的2口；3--RS485口)"));
    text_ = AddLabeledMemo(tab.fields, 1, 0, QStringLiteral("memosound"), QStringLiteral("语音内容："),
                           QStringLiteral("欢迎光临"));
    tab.fields->addWidget(text_, 1, 1, 1, 2);
    // Net mode 3 uses the connection the card itself opened to the library's server, not an
    // outgoing one (mode 2), so a card that is not connected gives result 1.
    tab.add(
        context_.serverButton(QStringLiteral("btnVoiceTCP"), QStringLiteral("发送语音【TCP】"), [this] { send(3); }));
    tab.add(context_.button(QStringLiteral("Button7"), QStringLiteral("发送语音【UDP】"), [this] { send(1); }));
    tab.add(context_.button(QStringLiteral("Button8"), QStringLiteral("发送语音【COM】"), [this] { sendCom(); }));
    tab.finish();
}

void VoiceTab::send(int netMode) {
    context_.click([this, netMode] {
        const SettingsStrip& s = context_.settings();
        // The byte arrays stay in named locals because the call receives only their raw pointers.
        const QByteArray text = readText(kVoiceLimit);
        const QByteArray ip = s.readCardIp();
        const QByteArray address = Gbk(s.rs485Address());
        const int forward = ReadIntOr(forwardPort_, 1, 0, kByteMax);  // the frame's sub-command byte
        const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, netMode), PlayVoice_Net, text.constData(),
                                   ip.constData(), address.constData(), netMode, forward);
        // This tests whether there is a result, not its value: a confirmed 0 is still presented.
        if (r) context_.presenter().sent(*r);
    });
}

void VoiceTab::sendCom() {
    context_.click([this] {
        const SerialSettings line = context_.settings().readSerial();
        // The serial settings are read first because the limit depends on them: line type 2
        // (RS485) allows 2988 bytes, RS232 2974.
        const QByteArray text = readText(line.lineType == 2 ? kVoiceRs485Limit : kVoiceLimit);
        const auto r = PIXAVO_CALL(context_, line.line(), PlayVoice_Com, text.constData(),
                                   line.rs485Address.constData(), line.lineType, line.comPort, line.baudRate);
        if (r) context_.presenter().sent(*r);
    });
}

// The limit counts GBK bytes, not characters: 2974 bytes hold 1487 double-byte characters.
QByteArray VoiceTab::readText(int limit) const {
    const QByteArray text = Gbk(text_);
    CheckLength(text, limit, FieldCaption(text_), QStringLiteral("语音一帧"));
    return text;
}
