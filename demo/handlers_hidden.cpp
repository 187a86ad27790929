// Buttons of the hidden tabs. Several ask for functions the library does not export;
// their lookups find nothing, the window says so and calls nothing.
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimeEdit>

#include "led_parameters.h"
#include "pixavo_window.h"
#include "tavex.h"

namespace {

using ComCallback = void(TAVEX_CALL*)(int result);
using SetComCallBackFn = void(TAVEX_CALL*)(ComCallback callback);
using CheckTimzjUdpFn = int(TAVEX_CALL*)(int uid, int a2, int a3, int a4, int a5, int a6, int a7, int a8,
                                         const char* dateTime, const char* ip);
using SendExternalControlFn = int(TAVEX_CALL*)(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8,
                                               int a9, int a10, const char* ip);
using BuffToTxtFn = int(TAVEX_CALL*)(const char* path, int length);
using LedParameterFn = const char*(TAVEX_CALL*)(const char* ip, int kind);

// Handed to the library as a plain function pointer, so it has no window to refer to and opens its
// box without a parent. A result of 0 means sent; every other value is reported as failure.
void TAVEX_CALL ShowSerialOutcome(int result) {
    QMessageBox::information(nullptr, QStringLiteral("Pixavo"),
                             result != 0 ? QStringLiteral("串口通讯，发送失败！") : QStringLiteral("串口通讯，发送成功！"));
}

}  // namespace

// Frames the call text: 0x1D, then each piece followed by its colour byte, then 0x1C. Pieces "A",
// "B", "C" with indexes 0, 1, 2 give 1D 41 1F 42 1E 43 0A 1C. The colour comes after the text it
// belongs to, and an empty piece still contributes its colour byte.
QByteArray BuildCallText(const QByteArray pieces[3], const int colourIndexes[3]) {
    static const char kColourCodes[3] = {'\x1F', '\x1E', '\x0A'};  // 红, 绿, 黄
    QByteArray text(1, '\x1D');
    for (int i = 0; i < 3; ++i) {
        text += pieces[i];
        const int c = colourIndexes[i];
        // An index outside 0 to 2, such as the -1 of a combo box with nothing selected, falls back
        // to red instead of reading outside the table.
        text += kColourCodes[c >= 0 && c < 3 ? c : 0];
    }
    text += '\x1C';
    return text;
}

// netMode goes to the library unchanged; the TCP button passes 2 and the UDP button 1.
void PixavoWindow::onLineUp(int netMode) {
    click([this, netMode] {
        QByteArray pieces[3];
        int colours[3];
        for (int i = 0; i < 3; ++i) {
            pieces[i] = Gbk(linePieces_.text[i]->text().trimmed());
            colours[i] = linePieces_.colour[i]->currentIndex();
        }
        const QByteArray text = BuildCallText(pieces, colours);
        // Both byte arrays are named locals because constData() points into them; they have to
        // live until the library call has returned.
        const QByteArray ip = Gbk(cardIp_);
        const int stay = ReadInt(lineStayTime_);
        const int window = ReadInt(lineWindowNo_);
        // The combo box lists "是" first, so index 0 becomes 1 and "否" at index 1 becomes 0.
        const int flash = lineFlash_->currentIndex() == 0 ? 1 : 0;
        const auto r = PIXAVO_CALL(SendLineUp_Net, text.constData(), ip.constData(),
                                                                netMode, stay, 1, window, flash);
        // r is tested before it is read: an empty result means there is no return code to judge,
        // and this handler then shows nothing.
        if (r) presenter_.styleC(*r == 0 ? QStringLiteral("发送成功") : QStringLiteral("发送失败"));
    });
}

void PixavoWindow::onLineUpRs485() {
    click([this] {
        QByteArray pieces[3];
        int colours[3];
        for (int i = 0; i < 3; ++i) {
            pieces[i] = Gbk(rs485Pieces_.text[i]->text().trimmed());
            colours[i] = rs485Pieces_.colour[i]->currentIndex();
        }
        BuildCallText(pieces, colours);  // built, as the button always did, but not sent
        // The lookup yields an untyped address, so the cast has to match both the signature and
        // the calling convention. It must be checked for null before use.
        const auto setCallback = reinterpret_cast<SetComCallBackFn>(binding_.resolve("SetComCallBack"));
        if (!setCallback) {
            presenter_.notOffered("SetComCallBack");
            return;
        }
        setCallback(&ShowSerialOutcome);
        binding_.resolve("SendLineUp_Com");  // looked up, never called
        // Blocks the thread that runs this handler for 200 ms.
        QThread::msleep(200);
    });
}

void PixavoWindow::onTimeCheckUdp() {
    click([this] {
        const QByteArray ip = Gbk(cardIp_);
        const auto r = PIXAVO_CALL(TimeCheck_Net, ip.constData(), 1);
        if (r) {
            presenter_.styleA(QStringLiteral("系统提示"), *r == 0 ? QStringLiteral("校验成功") : QStringLiteral("校验失败"),
                              *r == 0);
        }
    });
}

// Unlike in onLineUpRs485, a missing callback is only announced here; the time check call still
// follows and its return code is not shown.
void PixavoWindow::onTimeCheckRs485() {
    click([this] {
        if (!binding_.resolve("SetComCallBack")) presenter_.notOffered("SetComCallBack");
        const QByteArray address = Gbk(rs485Address_);
        PIXAVO_CALL(TimeCheck_Com, address.constData(), serialType(),
                                               ReadIntOr(comPort_, 1), ReadIntOr(baudRate_, 9600));
    });
}

void PixavoWindow::onCountUp() {
    click([this] {
        const int uid = ReadInt(countUid_);
        // Joins the calendar's day and the time field into "yyyy-MM-dd HH:mm:ss": 10 + 1 + 8 = 19
        // characters for a four-digit year.
        const QByteArray when = (countDate_->selectedDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                                 countTime_->time().toString(QStringLiteral("HH:mm:ss")))
                                    .toLatin1();
        const QByteArray ip = Gbk(ledIp_);
        const auto r = callExport<CheckTimzjUdpFn>("CheckTimzjUDP", uid, 1, 4, 1, 1, 1, 1, 1, when.constData(),
                                                   ip.constData());
        // Success is silent here; only a non-zero return code brings up a message.
        if (r && *r != 0) presenter_.styleC(QStringLiteral("发送倒计时失败"));
    });
}

void PixavoWindow::onExternalControl() {
    click([this] {
        // Every argument is fixed, the target address included, so the fields of the window have
        // no influence on this call.
        const auto r = callExport<SendExternalControlFn>("sendexternalcontroludp", 0, 1, 1, 0, 1, 1, 1, 80, 0, 50,
                                                         "192.168.0.128");
        if (r) presenter_.styleC(*r == 0 ? QStringLiteral("发送成功") : QStringLiteral("发送失败"));
    });
}

void PixavoWindow::onExportPackage() {
    click([this] {
        const QByteArray path = FileName8Bit(exportPath_->text());
        // The length counts the bytes of the encoded path without its terminating zero, which can
        // be more than the number of characters typed.
        const auto r = callExport<BuffToTxtFn>("BuffToTxT", path.constData(), static_cast<int>(path.size()));
        if (!r) return;
        // An empty result has already returned, so the button's state follows an actual return
        // code. Success also unlocks the port field.
        exportButton_->setEnabled(*r == 0);
        if (*r == 0) serverPort_->setEnabled(true);
    });
}

void PixavoWindow::onReadParameter(int kind) {
    click([this, kind] {
        // Returning before the lookup also keeps these two buttons from showing the "not offered"
        // message.
        if (kind == 6 || kind == 7) return;  // program and material presence: nothing to show
        const auto read = reinterpret_cast<LedParameterFn>(binding_.resolve("LedParameterTcp"));
        if (!read) {
            presenter_.notOffered("LedParameterTcp");
            return;
        }
        const QByteArray ip = Gbk(cardIp_);
        const char* raw = read(ip.constData(), kind);
        // Copies the reply into a QString before it is parsed, so the fields do not depend on the
        // library's buffer. A null reply becomes an empty string and still goes through the
        // switch.
        const QString reply = raw ? QString::fromLatin1(raw) : QString();
        switch (kind) {
        case 1: {
            const QStringList numbers = InnerCodeNumbers(reply);
            // Stops at eight fields or at the end of the reply, whichever comes first. With three
            // numbers, fields 0 to 2 change and the others keep their earlier text.
            for (int i = 0; i < 8 && i < numbers.size(); ++i) innerCode_[i]->setText(numbers[i]);
            break;
        }
        case 2: {
            const auto size = ScreenSize(reply);
            screenWidth_->setText(size.first);
            screenHeight_->setText(size.second);
            break;
        }
        case 3: screenColour_->setText(ScreenColourName(reply)); break;
        case 4: softwareVersion_->setText(reply); break;
        case 5: playState_->setText(PlayStateName(reply)); break;
        case 8: flashBadBlocks_->setText(reply); break;
        case 10: lightIntensity_->setText(reply); break;
        // A kind without a case, such as 9, is still requested from the library but changes no
        // field.
        default: break;
        }
    });
}
