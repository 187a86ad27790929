// SPDX-License-Identifier: Apache-2.0
// The settings strip: the shared fields many buttons read (card, area, serial line), the
// card server's two buttons and the list of cards connected to it.
#pragma once

#include <QByteArray>
#include <QWidget>

#include <vector>

#include "call_line.h"

class CommandContext;
class ConnectedCards;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The serial line as the settings strip names it, read and checked.
struct SerialSettings {
    QByteArray rs485Address;
    int lineType = 1;  // 1 RS232, 2 RS485
    int comPort = 1;
    int baudRate = 9600;
    CallLine line() const { return CallLine::Com(rs485Address, lineType, comPort, baudRate); }
};

class SettingsStrip : public QWidget {
    Q_OBJECT
public:
    // The area fields carry what the card's fields do: a width in units of 8 pixels in 16
    // bits, a height in 16 bits.
    static constexpr int kMaxAreaWidth = 0xFFFF * 8;
    static constexpr int kMaxAreaHeight = 0xFFFF;

    explicit SettingsStrip(CommandContext& context);

    QLineEdit* cardIp() const { return cardIp_; }
    QLineEdit* uid() const { return uid_; }
    QLineEdit* areaWidth() const { return areaWidth_; }
    QLineEdit* areaHeight() const { return areaHeight_; }
    QLineEdit* serverPort() const { return serverPort_; }
    QLineEdit* comPort() const { return comPort_; }
    QLineEdit* baudRate() const { return baudRate_; }
    QLineEdit* rs485Address() const { return rs485Address_; }
    QComboBox* serialTypeBox() const { return serialTypeBox_; }
    ConnectedCards* connectedCards() const { return connectedCards_; }
    // 0, 1, 2 for single, double, three colours.
    int pixelColour() const;
    void setPixelColour(int index);
    // 1 RS232, 2 RS485.
    int serialType() const;

    // The card IP in GBK, trimmed or as typed.
    QByteArray readCardIp(bool trimmed = false) const;
    // Width 8 to kMaxAreaWidth in steps of 8, height 1 to kMaxAreaHeight; FieldError otherwise.
    int readAreaWidth() const;
    int readAreaHeight() const;
    // The RS485 address, line type, COM port and baud rate; FieldError for a field
    // without a number.
    SerialSettings readSerial() const;

signals:
    // The area's size or the pixel colour was changed.
    void panelChanged();

private:
    void onOpenServer();
    void onCloseServer();
    void setServerOpen(bool open);

    CommandContext& context_;
    QLineEdit* cardIp_ = nullptr;
    QLineEdit* uid_ = nullptr;
    std::vector<QRadioButton*> pixelColours_;
    QLineEdit* areaWidth_ = nullptr;
    QLineEdit* areaHeight_ = nullptr;
    QLineEdit* serverPort_ = nullptr;
    QPushButton* openServer_ = nullptr;
    QPushButton* closeServer_ = nullptr;
    ConnectedCards* connectedCards_ = nullptr;
    QComboBox* serialTypeBox_ = nullptr;
    QLineEdit* comPort_ = nullptr;
    QLineEdit* baudRate_ = nullptr;
    QLineEdit* rs485Address_ = nullptr;
};
