// The calling-service family: every button shows the export's result with its number,
// since the family has codes of its own (102 line not opened, 201 not sent).
#include <QComboBox>
#include <QLineEdit>

#include "pixavo_window.h"
#include "tavex.h"

namespace {

constexpr int kWindowDisplays = 2;  // the only LED type the library acts on

}  // namespace

// Zero counts as success; any other code is put into the text, so 102 reads "调用失败(返回102)".
void PixavoWindow::showCallingResult(int result) {
    presenter_.styleA(QStringLiteral("系统提示"),
                      result == 0 ? QStringLiteral("调用成功(返回0)") : QStringLiteral("调用失败(返回%1)").arg(result),
                      result == 0);
}

void PixavoWindow::onOpenConnection() {
    click([this] {
        const QByteArray model = Gbk(deviceModel_);
        // All fields are read before the library is called, so a bad port or baud rate leaves the
        // connection untouched.
        const int port = ReadInt(comPort_, 0, 255);
        const int baud = ReadInt(baudRate_);
        const auto r = PIXAVO_CALL(OpenConnection, model.constData(), serialType(), port, baud, 0, 1000,
                                   static_cast<signed char>(0));
        if (r) showCallingResult(*r);
    });
}

void PixavoWindow::onCloseConnection() {
    click([this] {
        if (const auto r = PIXAVO_CALL(CloseConnection)) showCallingResult(*r);
    });
}

void PixavoWindow::onInitLed() {
    click([this] {
        const int width = ReadInt(ledWidth_, 16, 4080);  // 1 to 255 modules of 16 pixels
        // The last argument is the module count: a width of 128 gives 8, and the upper limit 4080
        // gives 255.
        if (const auto r = PIXAVO_CALL(InitLED, kWindowDisplays, 0, 0, width, 16, 1, width / 16)) showCallingResult(*r);
    });
}

void PixavoWindow::onLedShowStyle() {
    click([this] {
        const int speed = ReadInt(ledSpeed_, 0, 7);
        // Both list positions are sent unchanged, so the order of the items in
        // buildCallingServiceTab is part of what the library is told.
        const auto r = PIXAVO_CALL(SetLedShowStyle, kWindowDisplays, "", speed, 0, Index(ledEffect_), Index(ledAlignment_));
        if (r) showCallingResult(*r);
    });
}

void PixavoWindow::onSendToLed() {
    click([this] {
        const int ledNo = ReadInt(ledNo_, 0, 255);
        // The text is not checked, so an empty field is sent as an empty string.
        const QByteArray text = Gbk(ledText_);
        if (const auto r = PIXAVO_CALL(SendStrToLed, kWindowDisplays, ledNo, "", 0, 0, text.constData())) {
            showCallingResult(*r);
        }
    });
}

void PixavoWindow::onClearLed() {
    click([this] {
        // No LED number is passed, so the number entered for onSendToLed plays no part here.
        if (const auto r = PIXAVO_CALL(ClearLED, kWindowDisplays)) showCallingResult(*r);
    });
}

void PixavoWindow::onSendAudio() {
    click([this] {
        // Type, number and window may be any int, as no range is given; the queue number stays
        // text and may hold letters.
        const int type = ReadInt(audioType_);
        const int number = ReadInt(audioNo_);
        const QByteArray queue = Gbk(queueNo_);
        const int window = ReadInt(windowNo_);
        if (const auto r = PIXAVO_CALL(SendAudio, type, number, queue.constData(), window)) showCallingResult(*r);
    });
}
