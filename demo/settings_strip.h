// SPDX-License-Identifier: Apache-2.0
// The settings strip: the shared fields many buttons read (card, area, serial line) and
// the card server's two buttons.
#pragma once

#include <QWidget>

#include <vector>

class CommandContext;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class SettingsStrip : public QWidget {
    Q_OBJECT
public:
    explicit SettingsStrip(CommandContext& context);

    QLineEdit* cardIp() const { return cardIp_; }
    QLineEdit* uid() const { return uid_; }
    QLineEdit* areaWidth() const { return areaWidth_; }
    QLineEdit* areaHeight() const { return areaHeight_; }
    QLineEdit* serverPort() const { return serverPort_; }
    QLineEdit* comPort() const { return comPort_; }
    QLineEdit* baudRate() const { return baudRate_; }
    QLineEdit* rs485Address() const { return rs485Address_; }
    // 0, 1, 2 for single, double, three colours.
    int pixelColour() const;
    // 1 RS232, 2 RS485.
    int serialType() const;

private:
    void onOpenServer();
    void onCloseServer();

    CommandContext& context_;
    QLineEdit* cardIp_ = nullptr;
    QLineEdit* uid_ = nullptr;
    std::vector<QRadioButton*> pixelColours_;
    QLineEdit* areaWidth_ = nullptr;
    QLineEdit* areaHeight_ = nullptr;
    QLineEdit* serverPort_ = nullptr;
    QPushButton* openServer_ = nullptr;
    QPushButton* closeServer_ = nullptr;
    QComboBox* serialTypeBox_ = nullptr;
    QLineEdit* comPort_ = nullptr;
    QLineEdit* baudRate_ = nullptr;
    QLineEdit* rs485Address_ = nullptr;
};
