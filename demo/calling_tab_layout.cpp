// The calling-service tab, shown only with --all-tabs: the serial connection, the window
// displays' geometry and style, a text to one window, and the audio prompt.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "layout_helpers.h"
#include "pixavo_window.h"

// Builds three groups side by side and keeps the input widgets in members, which the onXxx
// handlers read when a button is clicked. The page is created without a parent, so whoever calls
// this must take it over; the groups become its children through the row layout.
QWidget* PixavoWindow::buildCallingServiceTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tab叫号服务"));
    auto* row = new QHBoxLayout(page);

    QGroupBox* line = Group(QStringLiteral("连接(串口号、波特率见COM通讯)"));
    auto* l = TightGrid(line);
    // onOpenConnection passes this text on as GBK bytes. The port and baud rate that go with it
    // come from comPort_ and baudRate_, which are not built here.
    deviceModel_ = AddLabeledEdit(l, 0, 0, QStringLiteral("edtDeviceModel"), QStringLiteral("设备型号："), QStringLiteral("LED"));
    l->addWidget(button(QStringLiteral("btnOpenConnection"), QStringLiteral("打开连接"), [this] { onOpenConnection(); }), 1, 0);
    l->addWidget(button(QStringLiteral("btnCloseConnection"), QStringLiteral("关闭连接"), [this] { onCloseConnection(); }), 1, 1);
    // Row 2 is empty and takes the spare height, which keeps the field and the two buttons
    // together at the top.
    l->setRowStretch(2, 1);
    row->addWidget(line);

    QGroupBox* led = Group(QStringLiteral("窗口屏(LED类型2)"));
    auto* g = TightGrid(led);
    // onInitLed takes 16 to 4080 and also passes width / 16, so the default 128 goes out with 8
    // modules.
    ledWidth_ = AddLabeledEdit(g, 0, 0, QStringLiteral("edtLedWidth"), QStringLiteral("屏宽(像素)："), QStringLiteral("128"));
    g->addWidget(button(QStringLiteral("btnInitLed"), QStringLiteral("初始化LED"), [this] { onInitLed(); }), 0, 2);
    // The index is the style's "In" value: 0 shows at once, 1 to 4 the library's effects.
    ledEffect_ = AddLabeledCombo(g, 1, 0, QStringLiteral("cmbLedEffect"), QStringLiteral("显示方式："),
                                 {QStringLiteral("立即显示"), QStringLiteral("静止并闪烁"), QStringLiteral("从右向左移入"),
                                  QStringLiteral("从右向左移入(不停留)"), QStringLiteral("从下向上移入")},
                                 0);
    // onLedShowStyle takes 0 to 7; another number ends the click with the conversion error.
    ledSpeed_ = AddLabeledEdit(g, 2, 0, QStringLiteral("edtLedSpeed"), QStringLiteral("移动速度："), QStringLiteral("1"));
    // The index is sent as it stands (0 left, 1 centre, 2 right), so reordering the items changes
    // what the library receives.
    ledAlignment_ = AddLabeledCombo(g, 3, 0, QStringLiteral("cmbLedAlignment"), QStringLiteral("对齐："),
                                    {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")}, 0);
    g->addWidget(button(QStringLiteral("btnLedShowStyle"), QStringLiteral("设置显示方式"), [this] { onLedShowStyle(); }), 3, 2);
    // onSendToLed takes 0 to 255 here.
    ledNo_ = AddLabeledEdit(g, 4, 0, QStringLiteral("edtLedNo"), QStringLiteral("LED号："), QStringLiteral("1"));
    ledText_ = AddLabeledEdit(g, 5, 0, QStringLiteral("edtLedText"), QStringLiteral("显示内容："), QStringLiteral("请A0153号"));
    g->addWidget(button(QStringLiteral("btnSendToLed"), QStringLiteral("发送到窗口屏"), [this] { onSendToLed(); }), 5, 2);
    g->addWidget(button(QStringLiteral("btnClearLed"), QStringLiteral("清屏"), [this] { onClearLed(); }), 6, 2);
    row->addWidget(led);

    QGroupBox* audio = Group(QStringLiteral("语音提示"));
    auto* a = TightGrid(audio);
    audioType_ = AddLabeledEdit(a, 0, 0, QStringLiteral("edtAudioType"), QStringLiteral("语音类型："), QStringLiteral("1"));
    audioNo_ = AddLabeledEdit(a, 1, 0, QStringLiteral("edtAudioNo"), QStringLiteral("语音编号："), QStringLiteral("1"));
    // Sent as text, so the letter in "A0153" is fine; the other three fields of this group must be
    // whole numbers.
    queueNo_ = AddLabeledEdit(a, 2, 0, QStringLiteral("edtQueueNo"), QStringLiteral("排队号："), QStringLiteral("A0153"));
    windowNo_ = AddLabeledEdit(a, 3, 0, QStringLiteral("edtWindowNo"), QStringLiteral("窗口号："), QStringLiteral("1"));
    a->addWidget(button(QStringLiteral("btnSendAudio"), QStringLiteral("播放语音提示"), [this] { onSendAudio(); }), 4, 1);
    a->setRowStretch(5, 1);
    row->addWidget(audio);
    return page;
}
