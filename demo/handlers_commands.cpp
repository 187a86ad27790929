// Immediate commands: collected data, internal text, page play, voice, brightness,
// screen on/off and bar screens.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "pixavo_window.h"
#include "tavex.h"

namespace {

// Title of the styleA boxes in these handlers; styleC gets the message alone.
const QString kSystemNotice = QStringLiteral("系统提示");
const QString kSent = QStringLiteral("发送成功");
const QString kNotSent = QStringLiteral("发送失败");
// What the card's fields carry: the library would send only the low bits of more.
constexpr int kByteMax = 0xFF;
// Only the loop count in onBarScreenContent is held to this limit.
constexpr int kWordMax = 0xFFFF;
constexpr int kUidMax = 999999999;  // nine digits

}  // namespace

// Same export and arguments as onCollectionDataUdp except for the mode, 3 here and 1 there. This
// one also shows the library's code on failure.
void PixavoWindow::onCollectionDataTcp() {
    click([this] {
        // These locals own the bytes that constData() points to and must outlive the call. Taking
        // the pointer from a temporary in a statement of its own would leave it dangling.
        const QByteArray text = Gbk(content_);
        const QByteArray ip = Gbk(cardIp_);
        // The range check throws before the call, so 256 is refused instead of being sent as its
        // low byte, 0.
        const int typeNo = ReadInt(typeNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(SendCollectionData_Net, text.constData(),
                                                                        ip.constData(), 3, typeNo, 1, 1, 1);
        // No result means there is no code to report, so the handler ends without a box of its
        // own.
        if (!r) return;
        presenter_.styleAInformation(QString(), *r == 0 ? QStringLiteral("发送成功！")
                                                        : QStringLiteral("发送失败！返回码：%1").arg(*r));
    });
}

void PixavoWindow::onCollectionDataUdp() {
    click([this] {
        // A blank IP or type number ends the click without a message. In onCollectionDataTcp a
        // blank type number reaches ReadInt and is reported.
        if (cardIp_->text().isEmpty() || typeNo_->text().isEmpty()) return;
        const QByteArray text = Gbk(content_);
        const QByteArray ip = Gbk(cardIp_);
        const int typeNo = ReadInt(typeNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(SendCollectionData_Net, text.constData(),
                                                                        ip.constData(), 1, typeNo, 1, 1, 1);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onCollectionDataCom() {
    click([this] {
        const QByteArray text = Gbk(content_);
        const QByteArray address = Gbk(rs485Address_);
        // Port and baud rate must be numbers but have no range, while the type number below is
        // held to one byte.
        const int port = ReadInt(comPort_);
        const int baud = ReadInt(baudRate_);
        const int typeNo = ReadInt(typeNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(SendCollectionData_Com, text.constData(), address.constData(), serialType(), port, baud, typeNo, 1, 1, 1);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onInternalTextTcp() {
    click([this] {
        const QByteArray text = Gbk(internalText_);
        const QByteArray ip = Gbk(cardIp_);
        // Width and height are checked only for being whole numbers; zero and negative values pass
        // on to the library.
        const int width = ReadInt(areaWidth_);
        const int height = ReadInt(areaHeight_);
        // The nine-digit limit lies below the largest int, 2147483647, so every permitted value
        // fits.
        const int uid = ReadInt(uid_, 0, kUidMax);
        // The argument after uid is a fixed 1 here; the UDP and serial handlers pass pixelColour()
        // in that place, so the colour choice has no effect on this route.
        const auto r = PIXAVO_CALL(SendInternalText_Net, text.constData(),
                                                                      ip.constData(), 3, width, height, uid, 1, 1, 1,
                                                                      1, 3, 2, 3, 1, 0, 0);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onInternalTextUdp() {
    click([this] {
        // Must stand before the reads: a blank uid would otherwise throw from ReadInt and bring up
        // the conversion message.
        if (cardIp_->text().isEmpty() || uid_->text().isEmpty()) return;
        const QByteArray text = Gbk(internalText_);
        const QByteArray ip = Gbk(cardIp_);
        const int width = ReadInt(areaWidth_);
        const int height = ReadInt(areaHeight_);
        const int uid = ReadInt(uid_, 0, kUidMax);
        // The display arguments after the colour differ from those of the TCP and serial handlers,
        // so the three lists cannot be swapped for one another.
        const auto r = PIXAVO_CALL(SendInternalText_Net, text.constData(),
                                                                      ip.constData(), 1, width, height, uid,
                                                                      pixelColour(), 9, 1, 1, 3, 1, 3, 1, 0, 0);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onInternalTextCom() {
    click([this] {
        const QByteArray text = Gbk(internalText_);
        const QByteArray address = Gbk(rs485Address_);
        const int port = ReadInt(comPort_);
        const int baud = ReadInt(baudRate_);
        const int width = ReadInt(areaWidth_);
        const int height = ReadInt(areaHeight_);
        const int uid = ReadInt(uid_, 0, kUidMax);
        // The serial export takes address, serial type, port and baud rate where the network one
        // takes IP and mode; from width on, the order is the same.
        const auto r = PIXAVO_CALL(SendInternalText_Com, text.constData(), address.constData(), serialType(), port, baud, width, height, uid,
            pixelColour(), 1, 1, 0, 3, 2, 3, 1, 0, 0);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onBatchInternalText() {
    // The batch sender this button was made for is not among the library's exports;
    // its three calls are made only when a library offers it.
    using BatchSender = int(TAVEX_CALL*)(const char* text, const char* ip, int netMode, int runningNo);
    click([this] {
        const QByteArray text = Gbk(internalText_);
        const QByteArray ip = Gbk(cardIp_);
        // Makes one call each for 41, 42 and 43, with the same text and IP.
        for (int runningNo = 41; runningNo <= 43; ++runningNo) {
            // Tests whether a result came back, not its value. A missing export ends the loop at
            // the first round, but a non-zero code does not stop the remaining calls, and no
            // result box is shown.
            if (!callExport<BatchSender>("SendBatchInternalText", text.constData(), ip.constData(), 1, runningNo)) {
                return;
            }
        }
    });
}

// The caller supplies netMode and it goes to the library unchanged, so one handler serves several
// network routes.
void PixavoWindow::onPlayPage(int netMode) {
    click([this, netMode] {
        // Gbk on a field does not trim, so blanks around the address are taken off here.
        const QByteArray ip = Gbk(cardIp_->text().trimmed());
        // Page 0 is accepted; a blank field or 256 ends the click before the call.
        const int page = ReadInt(pageNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(PlayShowPage_Net, ip.constData(), netMode, page);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onPlayPageCom() {
    click([this] {
        const QByteArray address = Gbk(rs485Address_->text().trimmed());
        const int port = ReadInt(comPort_);
        const int baud = ReadInt(baudRate_);
        const int page = ReadInt(pageNo_, 0, kByteMax);
        const auto r = PIXAVO_CALL(PlayShowPage_Com, address.constData(), serialType(),
                                                                  port, baud, page);
        // styleC takes only the message, without the title and success flag that onPlayPage gives
        // to styleA.
        if (r) presenter_.styleC(*r == 0 ? kSent : kNotSent);
    });
}

void PixavoWindow::onVoice(int netMode) {
    click([this, netMode] {
        const QByteArray text = Gbk(voiceText_);
        const QByteArray ip = Gbk(cardIp_);
        // The IP and the RS485 address are both passed whatever netMode is.
        const QByteArray address = Gbk(rs485Address_);
        // A blank field or letters give 1, while a number outside 0 to 255, such as 300, is
        // refused with the conversion message.
        const int forward = ReadIntOr(forwardPort_, 1, 0, kByteMax);
        const auto r = PIXAVO_CALL(PlayVoice_Net, text.constData(), ip.constData(),
                                                               address.constData(), netMode, forward);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onVoiceCom() {
    click([this] {
        const QByteArray text = Gbk(voiceText_);
        const QByteArray address = Gbk(rs485Address_);
        // Unlike the forward port in onVoice, port and baud rate have no fallback, so a blank one
        // ends the click.
        const int port = ReadInt(comPort_);
        const int baud = ReadInt(baudRate_);
        const auto r = PIXAVO_CALL(PlayVoice_Com, text.constData(), address.constData(),
                                                               serialType(), port, baud);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}

void PixavoWindow::onBright() {
    click([this] {
        // Blank fields end the click silently; text such as "abc" gets past this line and is
        // reported by ReadInt.
        if (cardIp_->text().isEmpty() || brightness_->text().isEmpty()) return;
        const QByteArray ip = Gbk(cardIp_);
        // Letters used to give level 0, a dark panel reported as success.
        const int level = ReadInt(brightness_, 0, kByteMax);
        const auto r = PIXAVO_CALL(SetBright_Net, ip.constData(), 1, 0, level);
        if (r) {
            presenter_.styleA(kSystemNotice, *r == 0 ? QStringLiteral("亮度调节成功") : QStringLiteral("亮度调节失败"),
                              *r == 0);
        }
    });
}

void PixavoWindow::onOpenScreen() {
    click([this] {
        // The IP is the only field used and is sent as text, so no conversion error can arise here
        // or in onCloseScreen.
        const QByteArray ip = Gbk(cardIp_->text().trimmed());
        const auto r = PIXAVO_CALL(StartPlay_Net, ip.constData(), 3);
        if (r) presenter_.styleC(*r == 0 ? QStringLiteral("软开屏成功！") : QStringLiteral("软开屏失败！"));
    });
}

void PixavoWindow::onCloseScreen() {
    click([this] {
        const QByteArray ip = Gbk(cardIp_->text().trimmed());
        const auto r = PIXAVO_CALL(StopPlay_Net, ip.constData(), 3);
        if (r) presenter_.styleC(*r == 0 ? QStringLiteral("软关屏成功！") : QStringLiteral("软关屏失败！"));
    });
}

void PixavoWindow::onBarScreenContent() {
    click([this] {
        // Every field is read before the single call, so one bad number means nothing is sent. The
        // message names the first bad field in reading order.
        const QByteArray text = Gbk(barContent_);
        const int port = ReadInt(comPort_);
        const int baud = ReadInt(baudRate_);
        const int address = ReadInt(barAddress_, 0, kByteMax);
        const int chars = ReadInt(barCharsPerScreen_, 0, kByteMax);
        // The two screen numbers have no range, unlike the byte fields around them.
        const int screens = ReadInt(barTotalScreens_);
        const int subScreen = ReadInt(barSubScreen_);
        // This field is two bytes wide: 65535 passes and 65536 is refused.
        const int loops = ReadInt(barLoops_, 0, kWordMax);
        const int stay = ReadInt(barStayTime_, 0, kByteMax);
        const int flashStart = ReadInt(barFlashStart_, 0, kByteMax);
        const int flashLength = ReadInt(barFlashLength_, 0, kByteMax);
        // The list runs opposite to the flag: the first item, index 0, sends 1 and any other sends
        // 0.
        const int powerOffSave = Index(barPowerOff_) == 0 ? 1 : 0;
        // Colour, move-in, move-out and speed go out as bare list positions, so reordering those
        // lists changes what the screen is told.
        const auto r = PIXAVO_CALL(SendContent2BarScreen_Com, text.constData(), 1, port, baud, address, Index(barColour_), chars, screens,
            subScreen, loops, Index(barMoveIn_), Index(barMoveOut_), stay, Index(barSpeed_), flashStart, flashLength,
            powerOffSave);
        if (r) presenter_.styleA(kSystemNotice, *r == 0 ? kSent : kNotSent, *r == 0);
    });
}
