// SPDX-License-Identifier: Apache-2.0
#include "settings_strip.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "command_context.h"
#include "connected_cards.h"
#include "layout_helpers.h"
#include "tavex.h"

// Builds the strip of shared input fields, turns their contents into values for other code, and
// starts or stops the card server. The server handlers do their library calls inside
// context_.click(), and a call that changes the server's state ends in setServerOpen(), which
// keeps the buttons and the card list in step. Changes to the area size or the pixel colour leave
// the strip as one signal, panelChanged.
SettingsStrip::SettingsStrip(CommandContext& context) : context_(context) {
    setObjectName(QStringLiteral("Panel4"));
    setFixedHeight(144);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);

    QGroupBox* card = Group(QStringLiteral("控制卡信息"));
    auto* cardGrid = TightGrid(card);
    cardIp_ = AddLabeledEdit(cardGrid, 0, 0, QStringLiteral("lbEditCardIP"), QStringLiteral("控制卡IP： "),
                             QStringLiteral("192.168.0.231"));
    uid_ =
        AddLabeledEdit(cardGrid, 1, 0, QStringLiteral("lbEditUID"), QStringLiteral("素材UID："), QStringLiteral("1"));
    QGroupBox* colours = Group(QStringLiteral("控制卡像素颜色"));
    colours->setObjectName(QStringLiteral("rgPixelColor"));
    auto* colourRow = new QHBoxLayout(colours);
    colourRow->setContentsMargins(6, 2, 6, 2);
    // The order of the captions fixes the index that pixelColour() returns and setPixelColour()
    // takes, so reordering them changes the meaning of 0, 1 and 2.
    for (const QString& caption : {QStringLiteral("单基色"), QStringLiteral("双基色"), QStringLiteral("三基色")}) {
        auto* radio = new QRadioButton(caption);
        // The size is read before push_back below, so the names run rgPixelColor0 to rgPixelColor2
        // and match the indexes.
        radio->setObjectName(QStringLiteral("rgPixelColor%1").arg(pixelColours_.size()));
        colourRow->addWidget(radio);
        pixelColours_.push_back(radio);
    }
    pixelColours_.front()->setChecked(true);
    cardGrid->addWidget(colours, 2, 0, 1, 2);
    QGroupBox* size = Group(QStringLiteral("区域尺寸"));
    auto* sizeGrid = TightGrid(size);
    areaWidth_ =
        AddLabeledEdit(sizeGrid, 0, 0, QStringLiteral("lbEditAreaWide"), QStringLiteral("宽："), QStringLiteral("192"));
    areaHeight_ = AddLabeledEdit(sizeGrid, 1, 0, QStringLiteral("lbEditAreaHeight"), QStringLiteral("高："),
                                 QStringLiteral("64"));
    // The tooltip is only a hint, 8 to 524280 (65535 * 8); readAreaWidth() applies the limit when
    // the value is used.
    areaWidth_->setToolTip(QStringLiteral("8–%1，8的倍数").arg(kMaxAreaWidth));
    areaHeight_->setToolTip(QStringLiteral("1–%1").arg(kMaxAreaHeight));
    cardGrid->addWidget(size, 0, 2, 3, 1);
    row->addWidget(card, 4);

    QGroupBox* tcp = Group(QStringLiteral("TCP通讯"));
    auto* tcpGrid = TightGrid(tcp);
    serverPort_ = AddLabeledEdit(tcpGrid, 0, 0, QStringLiteral("lbEditServerPort"), QStringLiteral("本地端口：  "),
                                 QStringLiteral("8900"));
    openServer_ =
        context_.button(QStringLiteral("btnOpenServer"), QStringLiteral("打开服务"), [this] { onOpenServer(); });
    closeServer_ =
        context_.button(QStringLiteral("btnColseServer"), QStringLiteral("关闭服务"), [this] { onCloseServer(); });
    closeServer_->setEnabled(false);
    tcpGrid->addWidget(openServer_, 1, 0, 1, 2);
    tcpGrid->addWidget(closeServer_, 2, 0, 1, 2);
    auto* cardsCaption = new QLabel(QStringLiteral("已连接的控制卡："));
    connectedCards_ = new ConnectedCards(context_);
    cardsCaption->setBuddy(connectedCards_);
    connectedCards_->setMaximumWidth(130);
    tcpGrid->addWidget(cardsCaption, 0, 2);
    tcpGrid->addWidget(connectedCards_, 1, 2, 3, 1);
    // Row 3 holds only the end of the card list, which spans rows 1 to 3, so spare height goes to
    // the list and the port field and buttons stay together at the top.
    tcpGrid->setRowStretch(3, 1);
    row->addWidget(tcp, 3);

    QGroupBox* com = Group(QStringLiteral("COM通讯"));
    auto* comGrid = TightGrid(com);
    serialTypeBox_ = AddLabeledCombo(comGrid, 0, 0, QStringLiteral("cmbRSType"), QStringLiteral("通讯种类："),
                                     {QStringLiteral("RS232"), QStringLiteral("RS485")}, 0);
    comPort_ = AddLabeledEdit(comGrid, 1, 0, QStringLiteral("lbEditComPort"), QStringLiteral("串口号：  "),
                              QStringLiteral("1"));
    baudRate_ = AddLabeledEdit(comGrid, 2, 0, QStringLiteral("lbEditComBaudRate"), QStringLiteral("波特率：  "),
                               QStringLiteral("9600"));
    rs485Address_ = AddLabeledEdit(comGrid, 3, 0, QStringLiteral("lbEditRS485Address"), QStringLiteral("地址(RS485)："),
                                   QStringLiteral("1"));
    row->addWidget(com, 3);

    // Connected last, so the default texts and the initial radio choice set above emit no
    // panelChanged.
    for (QLineEdit* edit : {areaWidth_, areaHeight_})
        connect(edit, &QLineEdit::textChanged, this, &SettingsStrip::panelChanged);
    // Choosing another colour toggles two radios, the old one off and the new one on, so one
    // change emits panelChanged twice.
    for (QRadioButton* radio : pixelColours_)
        connect(radio, &QRadioButton::toggled, this, &SettingsStrip::panelChanged);
}

int SettingsStrip::pixelColour() const {
    for (std::size_t i = 0; i < pixelColours_.size(); ++i) {
        if (pixelColours_[i]->isChecked()) return static_cast<int>(i);
    }
    return 0;
}

// An index outside 0 to 2 is ignored and the selection stays. Selecting a different colour here
// emits panelChanged just as a click does.
void SettingsStrip::setPixelColour(int index) {
    if (index >= 0 && index < static_cast<int>(pixelColours_.size()))
        pixelColours_[static_cast<std::size_t>(index)]->setChecked(true);
}

// The combo lists RS232 first and RS485 second, so index 0 becomes 1 and index 1 becomes 2; the
// order of the entries must not change.
int SettingsStrip::serialType() const { return serialTypeBox_->currentIndex() + 1; }

// Trimming yields a plain string, so the field's caption is passed along with it; the untrimmed
// form hands over the field itself.
QByteArray SettingsStrip::readCardIp(bool trimmed) const {
    return trimmed ? Gbk(cardIp_->text().trimmed(), FieldCaption(cardIp_)) : Gbk(cardIp_);
}

// With a step of 8, 192 is accepted (24 * 8) while 190 is refused.
int SettingsStrip::readAreaWidth() const { return ReadMultiple(areaWidth_, 8, kMaxAreaWidth, 8); }

int SettingsStrip::readAreaHeight() const { return ReadInt(areaHeight_, 1, kMaxAreaHeight); }

SerialSettings SettingsStrip::readSerial() const {
    SerialSettings s;
    s.rs485Address = Gbk(rs485Address_);
    s.lineType = serialType();
    s.comPort = ReadInt(comPort_);
    s.baudRate = ReadInt(baudRate_);
    return s;
}

void SettingsStrip::onOpenServer() {
    // Checked ahead of click(), so a port of nothing but spaces gets its own message and never
    // reaches ReadInt.
    if (serverPort_->text().trimmed().isEmpty()) {
        context_.presenter().styleB(QStringLiteral("端口不能为空"), false);
        return;
    }
    context_.click([this] {
        const int port = ReadInt(serverPort_);
        // The library would take the port modulo 65536 and listen somewhere else.
        if (port < 1 || port > 65535) {
            context_.presenter().styleB(QStringLiteral("端口%1超出范围(1–65535)，未打开服务").arg(port), false);
            return;
        }
        const auto result = PIXAVO_CALL(context_, CallLine::Listening(port), OpenServer, port);
        // Without a result there is no return code to judge, so the buttons keep their state.
        if (!result) return;
        if (*result != 0) {
            // The buttons stay as they were: nothing started.
            context_.presenter().styleB(QStringLiteral("打开服务失败：端口%1无法监听(可能已被其他程序占用)").arg(port),
                                        false);
            return;
        }
        // Reached only when OpenServer returned 0, which is the one path that marks the server as
        // open.
        setServerOpen(true);
    });
}

void SettingsStrip::onCloseServer() {
    context_.click([this] {
        const auto result = PIXAVO_CALL(context_, CallLine::Local(), CloseServer);
        if (!result) return;
        // CloseServer returning 0 gives setServerOpen(false); a nonzero code gives true, so
        // closing can be tried again.
        setServerOpen(*result != 0);  // a failed stop leaves the server as it was
    });
}

// Exactly one of the two buttons is enabled after this call. Changes of the server's state go
// through here, so that the buttons needing a server and the card list follow along.
void SettingsStrip::setServerOpen(bool open) {
    openServer_->setEnabled(!open);
    closeServer_->setEnabled(open);
    context_.setServerButtonsEnabled(open);
    connectedCards_->setServerOpen(open);
}
