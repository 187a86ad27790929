// SPDX-License-Identifier: Apache-2.0
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "command_context.h"
#include "field_limits.h"
#include "layout_helpers.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"
#include "text_limits.h"

// The batch group goes into the tab's column after the button row and before finish(), which
// closes the column with a stretch.
InternalTextTab::InternalTextTab(CommandContext& context) : context_(context) {
    FieldsOverButtons tab(this);
    text_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("lbeditinfo_gbtcp"), QStringLiteral("显示信息： "),
                           QStringLiteral("实时采集动态库DEMO"));
    text_->setMinimumWidth(360);
    tab.add(context_.serverButton(QStringLiteral("btnInternalTextTCP"), QStringLiteral("发送内码文字【TCP】"),
                                  [this] { sendTcp(); }));
    tab.add(context_.button(QStringLiteral("Button15"), QStringLiteral("发送内码文字【UDP】"), [this] { sendUdp(); }));
    tab.add(context_.button(QStringLiteral("Button51"), QStringLiteral("发送内码文字【COM】"), [this] { sendCom(); }));
    QGroupBox* batch = Group(QStringLiteral("批量发送"));
    auto* batchRow = new QHBoxLayout(batch);
    batchRow->addWidget(context_.button(QStringLiteral("btnBatchInternalText"), QStringLiteral("批量发送内码文字"),
                                        [this] { sendBatch(); }));
    tab.column->addWidget(batch);
    // The group is kept out of reach as a whole, and its one button with it.
    context_.keepOutOfReach(batch);
    tab.finish();
}

// Measures the text after conversion, since the limit is in GBK bytes. Throws FieldError when a
// character has no GBK form or the text is too long, so the senders below stop before their call.
QByteArray InternalTextTab::readText(int limit) const {
    const QByteArray text = Gbk(text_);
    CheckLength(text, limit, FieldCaption(text_), QStringLiteral("内码文字一帧"));
    return text;
}

void InternalTextTab::sendTcp() {
    context_.click([this] {
        const SettingsStrip& s = context_.settings();
        const QByteArray text = readText(kInternalTextLimit);
        const QByteArray ip = s.readCardIp();
        const int width = s.readAreaWidth();
        const int height = s.readAreaHeight();
        const int uid = ReadInt(s.uid(), 0, kUidMax);
        // The mode 3 stands both in CallLine::Net and after the address; sendUdp has 1 in both
        // places. Change the two together. text and ip are locals because the export gets pointers
        // into them.
        const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, 3), SendInternalText_Net, text.constData(),
                                   ip.constData(), 3, width, height, uid, 1, 1, 1, 1, 3, 2, 3, 1, 0, 0);
        // An empty result means the call gave no answer to report, so nothing is passed on.
        if (r) context_.presenter().sent(*r);
    });
}

// Checks for an empty address or UID before click, and leaves just a note. Blanks alone are not
// empty here: they pass this test and are judged by the readers inside click.
void InternalTextTab::sendUdp() {
    const SettingsStrip& s = context_.settings();
    if (s.cardIp()->text().isEmpty() || s.uid()->text().isEmpty()) {
        context_.note(s.cardIp()->text().isEmpty() ? QStringLiteral("未发送：控制卡IP为空")
                                                   : QStringLiteral("未发送：素材UID为空"));
        return;
    }
    context_.click([this, &s] {
        const QByteArray text = readText(kInternalTextLimit);
        const QByteArray ip = s.readCardIp();
        const int width = s.readAreaWidth();
        const int height = s.readAreaHeight();
        const int uid = ReadInt(s.uid(), 0, kUidMax);
        // The pixel colour comes from the settings strip here, while sendTcp passes a fixed 1 in
        // that place.
        const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, 1), SendInternalText_Net, text.constData(),
                                   ip.constData(), 1, width, height, uid, s.pixelColour(), 9, 1, 1, 3, 1, 3, 1, 0, 0);
        if (r) context_.presenter().sent(*r);
    });
}

void InternalTextTab::sendCom() {
    context_.click([this] {
        const SettingsStrip& s = context_.settings();
        // The serial settings are read first because the line type decides how long the text may
        // be.
        const SerialSettings line = s.readSerial();
        // Line type 2 has its own limit, so a text that fits one line type may be refused on the
        // other.
        const QByteArray text = readText(line.lineType == 2 ? kInternalTextRs485Limit : kInternalTextLimit);
        const int width = s.readAreaWidth();
        const int height = s.readAreaHeight();
        const int uid = ReadInt(s.uid(), 0, kUidMax);
        // The RS485 address is passed for each line type, and its bytes belong to line, which
        // lives until the call is done.
        const auto r = PIXAVO_CALL(context_, line.line(), SendInternalText_Com, text.constData(),
                                   line.rs485Address.constData(), line.lineType, line.comPort, line.baudRate, width,
                                   height, uid, s.pixelColour(), 1, 1, 0, 3, 2, 3, 1, 0, 0);
        if (r) context_.presenter().sent(*r);
    });
}

void InternalTextTab::sendBatch() {
    // The batch sender this button was made for is not among the library's exports;
    // its three calls are made only when a library offers it.
    using BatchSender = int(TAVEX_CALL*)(const char* text, const char* ip, int netMode, int runningNo);
    context_.click([this] {
        const QByteArray text = readText(kInternalTextLimit);
        const QByteArray ip = context_.settings().readCardIp();
        // Sends the same text under the running numbers 41, 42 and 43. The first call without a
        // result ends the loop, so a library lacking the function is asked only once. A result of
        // whatever value lets the loop go on.
        for (int runningNo = 41; runningNo <= 43; ++runningNo) {
            if (!context_.callExport<BatchSender>("SendBatchInternalText", CallLine::Net(ip, 1), text.constData(),
                                                  ip.constData(), 1, runningNo)) {
                return;
            }
        }
    });
}
