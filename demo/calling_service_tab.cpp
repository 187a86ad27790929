// SPDX-License-Identifier: Apache-2.0
// The calling-service tab, shown only with --all-tabs: the serial line, the window
// displays' geometry and style, a text to one window, and the audio prompt. Every button
// shows the export's result with its number and meaning, since the family has codes of
// its own (102 line not opened, 201 not sent). The family's log goes to the user's data
// folder, named at the foot of the tab.
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "command_context.h"
#include "data_folder.h"
#include "elided_label.h"
#include "layout_helpers.h"
#include "result_meaning.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"
#include "text_limits.h"

namespace {

constexpr int kWindowDisplays = 2;  // the only LED type the library acts on
constexpr int kWindowMarks = 2;     // cells of window marks at the start of every screen

}  // namespace

CallingServiceTab::CallingServiceTab(CommandContext& context) : context_(context) {
    setObjectName(QStringLiteral("tab叫号服务"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row, 1);

    QGroupBox* line = Group(QStringLiteral("连接(串口号、波特率见COM通讯)"));
    auto* l = TightGrid(line);
    deviceModel_ =
        AddLabeledEdit(l, 0, 0, QStringLiteral("edtDeviceModel"), QStringLiteral("设备型号："), QStringLiteral("LED"));
    l->addWidget(
        context_.button(QStringLiteral("btnOpenConnection"), QStringLiteral("打开连接"), [this] { openConnection(); }),
        1, 0);
    l->addWidget(context_.button(QStringLiteral("btnCloseConnection"), QStringLiteral("关闭连接"),
                                 [this] { closeConnection(); }),
                 1, 1);
    l->setRowStretch(2, 1);
    row->addWidget(line);

    QGroupBox* led = Group(QStringLiteral("窗口屏(LED类型2)"));
    auto* g = TightGrid(led);
    ledWidth_ =
        AddLabeledEdit(g, 0, 0, QStringLiteral("edtLedWidth"), QStringLiteral("屏宽(像素)："), QStringLiteral("128"));
    g->addWidget(context_.button(QStringLiteral("btnInitLed"), QStringLiteral("初始化LED"), [this] { initLed(); }), 0,
                 2);
    // The index is the style's "In" value: 0 shows at once, 1 to 4 the library's effects.
    ledEffect_ =
        AddLabeledCombo(g, 1, 0, QStringLiteral("cmbLedEffect"), QStringLiteral("显示方式："),
                        {QStringLiteral("立即显示"), QStringLiteral("静止并闪烁"), QStringLiteral("从右向左移入"),
                         QStringLiteral("从右向左移入(不停留)"), QStringLiteral("从下向上移入")},
                        0);
    ledSpeed_ =
        AddLabeledEdit(g, 2, 0, QStringLiteral("edtLedSpeed"), QStringLiteral("移动速度："), QStringLiteral("1"));
    ledAlignment_ = AddLabeledCombo(g, 3, 0, QStringLiteral("cmbLedAlignment"), QStringLiteral("对齐："),
                                    {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")}, 0);
    g->addWidget(
        context_.button(QStringLiteral("btnLedShowStyle"), QStringLiteral("设置显示方式"), [this] { setShowStyle(); }),
        3, 2);
    ledNo_ = AddLabeledEdit(g, 4, 0, QStringLiteral("edtLedNo"), QStringLiteral("LED号："), QStringLiteral("1"));
    ledText_ = AddLabeledEdit(g, 5, 0, QStringLiteral("edtLedText"), QStringLiteral("显示内容："),
                              QStringLiteral("请A0153号"));
    g->addWidget(
        context_.button(QStringLiteral("btnSendToLed"), QStringLiteral("发送到窗口屏"), [this] { sendToLed(); }), 5, 2);
    g->addWidget(context_.button(QStringLiteral("btnClearLed"), QStringLiteral("清屏"), [this] { clearLed(); }), 6, 2);
    row->addWidget(led);

    QGroupBox* audio = Group(QStringLiteral("语音提示"));
    auto* a = TightGrid(audio);
    audioType_ =
        AddLabeledEdit(a, 0, 0, QStringLiteral("edtAudioType"), QStringLiteral("语音类型："), QStringLiteral("1"));
    audioNo_ = AddLabeledEdit(a, 1, 0, QStringLiteral("edtAudioNo"), QStringLiteral("语音编号："), QStringLiteral("1"));
    queueNo_ =
        AddLabeledEdit(a, 2, 0, QStringLiteral("edtQueueNo"), QStringLiteral("排队号："), QStringLiteral("A0153"));
    windowNo_ = AddLabeledEdit(a, 3, 0, QStringLiteral("edtWindowNo"), QStringLiteral("窗口号："), QStringLiteral("1"));
    a->addWidget(
        context_.button(QStringLiteral("btnSendAudio"), QStringLiteral("播放语音提示"), [this] { sendAudio(); }), 4, 1);
    a->setRowStretch(5, 1);
    row->addWidget(audio);

    // The family logs every call; say where, since it is not where the window started.
    auto* logFile = new ElidedLabel;
    logFile->setObjectName(QStringLiteral("lblCallingServiceLog"));
    logFile->setFullText(QStringLiteral("日志：%1").arg(DisplayPath(CallingServiceLogFile())));
    column->addWidget(logFile);
}

void CallingServiceTab::showResult(const QString& exportName, int result) const {
    context_.presenter().styleA(QStringLiteral("系统提示"),
                                result == 0 ? QStringLiteral("调用成功(返回0)")
                                            : QStringLiteral("调用失败(%1)").arg(ResultWithMeaning(exportName, result)),
                                result == 0);
}

void CallingServiceTab::openConnection() {
    context_.click([this] {
        const SettingsStrip& s = context_.settings();
        const QByteArray model = Gbk(deviceModel_);
        const int port = ReadInt(s.comPort());
        const int baud = ReadInt(s.baudRate());
        const auto r = PIXAVO_CALL(context_, CallLine::CallingService(), OpenConnection, model.constData(),
                                   s.serialType(), port, baud, 0, 1000, static_cast<signed char>(0));
        if (r) showResult(QStringLiteral("OpenConnection"), *r);
    });
}

void CallingServiceTab::closeConnection() {
    context_.click([this] {
        if (const auto r = PIXAVO_CALL(context_, CallLine::CallingService(), CloseConnection)) {
            showResult(QStringLiteral("CloseConnection"), *r);
        }
    });
}

void CallingServiceTab::initLed() {
    context_.click([this] {
        const int width = ReadInt(ledWidth_, 16, 4080);  // 1 to 255 modules of 16 pixels
        const auto r =
            PIXAVO_CALL(context_, CallLine::CallingService(), InitLED, kWindowDisplays, 0, 0, width, 16, 1, width / 16);
        if (!r) return;
        if (*r == 0) modules_ = width / 16;
        showResult(QStringLiteral("InitLED"), *r);
    });
}

void CallingServiceTab::setShowStyle() {
    context_.click([this] {
        const int speed = ReadInt(ledSpeed_, 0, 7);
        const auto r = PIXAVO_CALL(context_, CallLine::CallingService(), SetLedShowStyle, kWindowDisplays, "", speed, 0,
                                   Index(ledEffect_), Index(ledAlignment_));
        if (r) showResult(QStringLiteral("SetLedShowStyle"), *r);
    });
}

void CallingServiceTab::sendToLed() {
    context_.click([this] {
        const int ledNo = ReadInt(ledNo_, 0, 255);
        const QByteArray text = Gbk(ledText_);
        // Each screen of a window display begins with the window's two marks.
        if (modules_ > 0 &&
            BarScreenFrameBytes(text, modules_, kWindowMarks, ledNo >= 1 && ledNo <= 19, true) > kFrameBytes) {
            const QString caption = FieldCaption(ledText_);
            throw FieldError{caption,
                             QStringLiteral("“%1”有%2字节(GBK)，屏宽%3像素的窗口屏一帧最多容纳%4字节，未发送。")
                                 .arg(caption)
                                 .arg(text.size())
                                 .arg(modules_ * 16)
                                 .arg(BarScreenTextLimit(modules_, kWindowMarks, ledNo >= 1 && ledNo <= 19))};
        }
        const auto r = PIXAVO_CALL(context_, CallLine::CallingService(), SendStrToLed, kWindowDisplays, ledNo, "", 0, 0,
                                   text.constData());
        if (r) showResult(QStringLiteral("SendStrToLed"), *r);
    });
}

void CallingServiceTab::clearLed() {
    context_.click([this] {
        if (const auto r = PIXAVO_CALL(context_, CallLine::CallingService(), ClearLED, kWindowDisplays)) {
            showResult(QStringLiteral("ClearLED"), *r);
        }
    });
}

void CallingServiceTab::sendAudio() {
    context_.click([this] {
        const int type = ReadInt(audioType_);
        const int number = ReadInt(audioNo_);
        const QByteArray queue = Gbk(queueNo_);
        const int window = ReadInt(windowNo_);
        if (const auto r =
                PIXAVO_CALL(context_, CallLine::CallingService(), SendAudio, type, number, queue.constData(), window)) {
            showResult(QStringLiteral("SendAudio"), *r);
        }
    });
}
