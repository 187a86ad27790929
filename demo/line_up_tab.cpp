// SPDX-License-Identifier: Apache-2.0
// Several buttons of the hidden tabs ask for functions the library does not export;
// their look-ups find nothing, the window says so and calls nothing.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "command_context.h"
#include "layout_helpers.h"
#include "pixavo_window.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"
#include "text_limits.h"

namespace {

using ComCallback = void(TAVEX_CALL*)(int result);
using SetComCallBackFn = void(TAVEX_CALL*)(ComCallback callback);

// The signature carries a result and no user pointer, so this is a free function that reaches the
// window's thread through qApp. From another thread the box is queued and this function returns
// first, which is why the result is captured by value; on the window's own thread the box opens at
// once.
void TAVEX_CALL ShowSerialOutcome(int result) {
    // A library may call back from the thread that ran the send: the box belongs to the
    // window's thread.
    QMetaObject::invokeMethod(qApp, [result] {
        QMessageBox::information(
            nullptr, QStringLiteral("Pixavo"),
            result != 0 ? QStringLiteral("串口通讯，发送失败！") : QStringLiteral("串口通讯，发送成功！"));
    });
}

// The order is a contract: a combo's index goes straight into kColourCodes in BuildCallText, so a
// colour added or moved here must be added or moved there too.
const QStringList kColours = {QStringLiteral("红"), QStringLiteral("绿"), QStringLiteral("黄")};
// 是 has index 0, and send() turns that index into the flag 1.
const QStringList kYesNo = {QStringLiteral("是"), QStringLiteral("否")};

// Reads three rows of text and colour into the arrays BuildCallText expects. The label handed to
// Gbk names the row counting from 1, so i = 0 gives 叫号信息第1段.
QByteArray CallTextOf(const LineUpTab::CallPieces& pieces) {
    QByteArray texts[3];
    int colours[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = Gbk(pieces.text[i]->text().trimmed(), QStringLiteral("叫号信息第%1段").arg(i + 1));
        colours[i] = pieces.colour[i]->currentIndex();
    }
    return BuildCallText(texts, colours);
}

}  // namespace

// Frames the call text: 0x1D, then three times a piece followed by its colour code, then 0x1C. The
// tab's starting values give 1D 请 1F A0153 1E 号到10号窗口 0A 1C, which in GBK is 19 bytes of text and
// 5 control bytes, 24 in all. An empty piece still leaves its colour code, so the overhead stays
// 5. Both arrays must hold three elements.
QByteArray BuildCallText(const QByteArray pieces[3], const int colourIndexes[3]) {
    static const char kColourCodes[3] = {'\x1F', '\x1E', '\x0A'};  // 红, 绿, 黄
    QByteArray text(1, '\x1D');
    for (int i = 0; i < 3; ++i) {
        text += pieces[i];
        const int c = colourIndexes[i];
        // A combo box with nothing selected reports -1; that, or an index past the table, falls
        // back to the first code, red.
        text += kColourCodes[c >= 0 && c < 3 ? c : 0];
    }
    text += '\x1C';
    return text;
}

LineUpTab::LineUpTab(CommandContext& context) : context_(context) {
    auto* row = new QHBoxLayout(this);
    const QString texts[3] = {QStringLiteral("请"), QStringLiteral("A0153"), QStringLiteral("号到10号窗口")};
    // Fills one group's text and colour arrays and names the widgets after the prefix, such as
    // linePiece1 and rs485Colour3, so the two groups stay distinct. Both groups pass 3 as the
    // first row: the pieces take rows 3 to 5 and the buttons go to row 6.
    auto addPieces = [&](QGridLayout* g, int firstRow, const QString& prefix, CallPieces& out) {
        for (int i = 0; i < 3; ++i) {
            out.text[i] = new QLineEdit(texts[i]);
            out.text[i]->setObjectName(QStringLiteral("%1Piece%2").arg(prefix).arg(i + 1));
            g->addWidget(out.text[i], firstRow + i, 0, 1, 2);
            out.colour[i] = new QComboBox;
            out.colour[i]->setObjectName(QStringLiteral("%1Colour%2").arg(prefix).arg(i + 1));
            out.colour[i]->addItems(kColours);
            out.colour[i]->setCurrentIndex(i);
            g->addWidget(out.colour[i], firstRow + i, 2);
        }
    };

    QGroupBox* net = Group(QStringLiteral("(TCP/UDP通讯)"));
    auto* g = TightGrid(net);
    windowNo_ =
        AddLabeledEdit(g, 0, 0, QStringLiteral("edtLineWindowNo"), QStringLiteral("窗口号："), QStringLiteral("1"));
    stayTime_ =
        AddLabeledEdit(g, 1, 0, QStringLiteral("edtLineStayTime"), QStringLiteral("停留时间："), QStringLiteral("1"));
    // Index 1 is 否, so this group starts without flashing; the RS485 group below starts at 0, 是.
    flash_ = AddLabeledCombo(g, 2, 0, QStringLiteral("cmbLineFlash"), QStringLiteral("信息闪烁："), kYesNo, 1);
    addPieces(g, 3, QStringLiteral("line"), pieces_);
    // The argument of send() becomes the call's netMode: 2 from the TCP button, 1 from the UDP
    // button.
    g->addWidget(context_.serverButton(QStringLiteral("btnLineUpTCP"), QStringLiteral("发送叫号信息【TCP】"),
                                       [this] { send(2); }),
                 6, 0);
    g->addWidget(
        context_.button(QStringLiteral("btnLineUpUDP"), QStringLiteral("发送叫号信息【UDP】"), [this] { send(1); }), 6,
        1);
    row->addWidget(net);

    QGroupBox* rs485 = Group(QStringLiteral("(RS485通讯)"));
    auto* r = TightGrid(rs485);
    rs485WindowAddress_ = AddLabeledEdit(r, 0, 0, QStringLiteral("edtRs485WindowAddress"), QStringLiteral("窗口地址："),
                                         QStringLiteral("1"));
    rs485Loops_ =
        AddLabeledEdit(r, 1, 0, QStringLiteral("edtRs485Loops"), QStringLiteral("循环次数："), QStringLiteral("2"));
    rs485AreaLength_ = AddLabeledEdit(r, 2, 0, QStringLiteral("edtRs485AreaLength"), QStringLiteral("区域长度："),
                                      QStringLiteral("16"));
    rs485StayTime_ =
        AddLabeledEdit(r, 0, 2, QStringLiteral("edtRs485StayTime"), QStringLiteral("停留时间："), QStringLiteral("1"));
    rs485Flash_ = AddLabeledCombo(r, 1, 2, QStringLiteral("cmbRs485Flash"), QStringLiteral("信息闪烁："), kYesNo, 0);
    rs485Mode_ = AddLabeledCombo(r, 2, 2, QStringLiteral("cmbRs485Mode"), QStringLiteral("显示方式："), Effects(), 0);
    addPieces(r, 3, QStringLiteral("rs485"), rs485Pieces_);
    r->addWidget(
        context_.button(QStringLiteral("btnLineUpRS485"), QStringLiteral("发送叫号信息"), [this] { sendRs485(); }), 6,
        0);
    row->addWidget(rs485);
}

// Builds and checks the text before the address, stay time and window number are read, then makes
// one library call and reports its result.
void LineUpTab::send(int netMode) {
    context_.click([this, netMode] {
        const QByteArray text = CallTextOf(pieces_);
        const int flash = flash_->currentIndex() == 0 ? 1 : 0;
        // The limit depends on the flash choice, so flash is worked out first. The length is taken
        // from the framed text, so the five control bytes count towards it.
        CheckLength(text, flash ? kLineUpFlashLimit : kLineUpLimit, QStringLiteral("叫号信息"),
                    QStringLiteral("叫号信息(含颜色码)一帧"));
        const QByteArray ip = context_.settings().readCardIp();
        const int stay = ReadInt(stayTime_);
        const int window = ReadInt(windowNo_);
        const auto r = PIXAVO_CALL(context_, CallLine::Net(ip, netMode), SendLineUp_Net, text.constData(),
                                   ip.constData(), netMode, stay, 1, window, flash);
        // An empty result means there is no return value to judge, so neither message appears.
        // Zero is the library's success.
        if (r) context_.presenter().styleC(*r == 0 ? QStringLiteral("发送成功") : QStringLiteral("发送失败"));
    });
}

void LineUpTab::sendRs485() {
    context_.click([this] {
        CallTextOf(rs485Pieces_);  // built, as the button always did, but not sent
        const auto setCallback = reinterpret_cast<SetComCallBackFn>(context_.binding().resolve("SetComCallBack"));
        if (!setCallback) {
            context_.presenter().notOffered("SetComCallBack");
            return;
        }
        // ShowSerialOutcome is a free function, so the pointer given to the library stays valid
        // after this click has ended.
        setCallback(&ShowSerialOutcome);
        context_.binding().resolve("SendLineUp_Com");  // looked up, never called
        context_.note(QStringLiteral("已设置串口回调；叫号信息未发送(此按钮只查找SendLineUp_Com，不调用)"));
        QThread::msleep(200);
    });
}
