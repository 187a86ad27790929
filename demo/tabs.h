// SPDX-License-Identifier: Apache-2.0
// The window's tabs, one small widget class per command family; each file <family>_tab.cpp
// builds its tab and holds its buttons' handlers. Shared fields come from the settings
// strip through the CommandContext.
#pragma once

#include <QWidget>

#include "tavex.h"

#include <vector>

class CommandContext;
class QCalendarWidget;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

// "实时采集": collected data over the server connection, UDP and the serial line.
class CollectedDataTab : public QWidget {
    Q_OBJECT
public:
    explicit CollectedDataTab(CommandContext& context);

private:
    void send(int netMode);
    void sendCom();
    QByteArray readContent() const;
    CommandContext& context_;
    QLineEdit* typeNo_ = nullptr;
    QLineEdit* content_ = nullptr;
};

// "内码文字": internal text.
class InternalTextTab : public QWidget {
    Q_OBJECT
public:
    explicit InternalTextTab(CommandContext& context);

private:
    void sendTcp();
    void sendUdp();
    void sendCom();
    void sendBatch();
    QByteArray readText(int limit) const;
    CommandContext& context_;
    QLineEdit* text_ = nullptr;
};

// "点播显示页": play a stored page.
class PlayPageTab : public QWidget {
    Q_OBJECT
public:
    explicit PlayPageTab(CommandContext& context);

private:
    void send(int netMode);
    void sendCom();
    CommandContext& context_;
    QLineEdit* pageNo_ = nullptr;
};

// "语音播放": voice.
class VoiceTab : public QWidget {
    Q_OBJECT
public:
    explicit VoiceTab(CommandContext& context);

private:
    void send(int netMode);
    void sendCom();
    QByteArray readText(int limit) const;
    CommandContext& context_;
    QLineEdit* forwardPort_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
};

// "图片组": image groups, and a display program built page by page.
class ImageGroupTab : public QWidget {
    Q_OBJECT
public:
    // The library sends a group in fragments of this size, back to back.
    static constexpr qint64 kFragmentBytes = TAVEX_IMAGE_FRAGMENT_BYTES;
    // The largest group the window sends: 512 fragments (three pictures of 1024 x 910 in
    // full colour). The virtual card's receive buffer holds this much.
    static constexpr qint64 kMaxGroupBytes = 512 * kFragmentBytes;
    // From this size on, a card that does not answer may have lost fragments.
    static constexpr qint64 kLargeGroupBytes = 32 * kFragmentBytes;
    // The bytes of a group: one plane per colour, one bit per pixel.
    static qint64 GroupBytes(int pictures, int width, int height, int colourMode);

    explicit ImageGroupTab(CommandContext& context);

private:
    void browse(QLineEdit* field);
    void sendGroup();
    void playGroup();
    void addGroupTemplate();
    QStringList filledPictures() const;
    // A FieldError naming the first of paths that the library could not read.
    void refuseUnreadable(const QStringList& paths, const QString& outcome) const;
    CommandContext& context_;
    QLineEdit* pictures_[3] = {};
};

// "亮度控制": brightness.
class BrightnessTab : public QWidget {
    Q_OBJECT
public:
    explicit BrightnessTab(CommandContext& context);

private:
    void send();
    CommandContext& context_;
    QLineEdit* level_ = nullptr;
};

// "软开/关屏": screen on and off over the server connection.
class ScreenTab : public QWidget {
    Q_OBJECT
public:
    explicit ScreenTab(CommandContext& context);

private:
    void switchScreen(bool on);
    CommandContext& context_;
};

// "条屏内容显示": bar screens on the serial line.
class BarScreenTab : public QWidget {
    Q_OBJECT
public:
    explicit BarScreenTab(CommandContext& context);

private:
    void send();
    CommandContext& context_;
    QLineEdit* content_ = nullptr;
    QLineEdit* address_ = nullptr;
    QComboBox* colour_ = nullptr;
    QLineEdit* charsPerScreen_ = nullptr;
    QLineEdit* totalScreens_ = nullptr;
    QLineEdit* subScreen_ = nullptr;
    QLineEdit* loops_ = nullptr;
    QComboBox* powerOff_ = nullptr;
    QComboBox* speed_ = nullptr;
    QLineEdit* stayTime_ = nullptr;
    QLineEdit* flashStart_ = nullptr;
    QLineEdit* flashLength_ = nullptr;
    QComboBox* moveIn_ = nullptr;
    QComboBox* moveOut_ = nullptr;
};

// "排队叫号" (hidden): queue-calling lines.
class LineUpTab : public QWidget {
    Q_OBJECT
public:
    explicit LineUpTab(CommandContext& context);

    struct CallPieces {
        QLineEdit* text[3] = {};
        QComboBox* colour[3] = {};
    };

private:
    void send(int netMode);
    void sendRs485();
    CommandContext& context_;
    QLineEdit* windowNo_ = nullptr;
    QLineEdit* stayTime_ = nullptr;
    QComboBox* flash_ = nullptr;
    CallPieces pieces_;
    QLineEdit* rs485WindowAddress_ = nullptr;
    QLineEdit* rs485Loops_ = nullptr;
    QLineEdit* rs485AreaLength_ = nullptr;
    QLineEdit* rs485StayTime_ = nullptr;
    QComboBox* rs485Flash_ = nullptr;
    QComboBox* rs485Mode_ = nullptr;
    CallPieces rs485Pieces_;
};

// "划分区域" (hidden): programs of text and date templates, and their export.
class AreasTab : public QWidget {
    Q_OBJECT
public:
    explicit AreasTab(CommandContext& context);

private:
    void addText(const QPlainTextEdit* memo, int uid, std::vector<int> parameters);
    void addDateTime();
    void exportPackage();
    CommandContext& context_;
    QPlainTextEdit* text1_ = nullptr;
    QPlainTextEdit* text2_ = nullptr;
    QLineEdit* exportPath_ = nullptr;
    QPushButton* exportButton_ = nullptr;
};

// "时钟校验" (hidden): clock check.
class ClockTab : public QWidget {
    Q_OBJECT
public:
    explicit ClockTab(CommandContext& context);

private:
    void checkUdp();
    void checkRs485();
    void showResult(int result) const;
    CommandContext& context_;
};

// "正计时" (hidden): a count-up whose function the library does not offer.
class CountUpTab : public QWidget {
    Q_OBJECT
public:
    explicit CountUpTab(CommandContext& context);

private:
    void send();
    CommandContext& context_;
    QLineEdit* ledIp_ = nullptr;
    QLineEdit* uid_ = nullptr;
    QTimeEdit* time_ = nullptr;
    QCalendarWidget* date_ = nullptr;
};

// "倒计时" (hidden): an external control the library does not offer.
class CountDownTab : public QWidget {
    Q_OBJECT
public:
    explicit CountDownTab(CommandContext& context);

private:
    void send();
    CommandContext& context_;
};

// "显示屏参数" (hidden): parameter reads the library does not offer.
class ParametersTab : public QWidget {
    Q_OBJECT
public:
    explicit ParametersTab(CommandContext& context);

private:
    void read(int kind);
    CommandContext& context_;
    QLineEdit* innerCode_[8] = {};
    QLineEdit* screenColour_ = nullptr;
    QLineEdit* softwareVersion_ = nullptr;
    QLineEdit* screenWidth_ = nullptr;
    QLineEdit* screenHeight_ = nullptr;
    QLineEdit* playState_ = nullptr;
    QLineEdit* flashBadBlocks_ = nullptr;
    QLineEdit* lightIntensity_ = nullptr;
};

// "叫号服务" (only with --all-tabs): the calling-service family.
class CallingServiceTab : public QWidget {
    Q_OBJECT
public:
    explicit CallingServiceTab(CommandContext& context);

private:
    void openConnection();
    void closeConnection();
    void initLed();
    void setShowStyle();
    void sendToLed();
    void clearLed();
    void sendAudio();
    void showResult(const QString& exportName, int result) const;
    CommandContext& context_;
    int modules_ = 0;  // of the last InitLED that succeeded; 0 before any
    QLineEdit* deviceModel_ = nullptr;
    QLineEdit* ledWidth_ = nullptr;
    QComboBox* ledEffect_ = nullptr;
    QLineEdit* ledSpeed_ = nullptr;
    QComboBox* ledAlignment_ = nullptr;
    QLineEdit* ledNo_ = nullptr;
    QLineEdit* ledText_ = nullptr;
    QLineEdit* audioType_ = nullptr;
    QLineEdit* audioNo_ = nullptr;
    QLineEdit* queueNo_ = nullptr;
    QLineEdit* windowNo_ = nullptr;
};
