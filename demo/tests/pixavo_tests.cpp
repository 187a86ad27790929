// SPDX-License-Identifier: Apache-2.0
// The window driven headless (QT_QPA_PLATFORM=offscreen): real buttons clicked against
// the virtual card, checking what the card decoded, what box was shown and which
// controls are enabled. Card numbers N (window_fixture.h) 1-14 are this file's.
#include <QAccessible>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <memory>

#include "call_log_pane.h"
#include "led_parameters.h"
#include "window_fixture.h"

// Drives the demo window as a user would and checks three sides of each action: the message box,
// the state of the controls and the frames a simulated card decoded. A typical slot starts a
// CardProcess, opens the window, points it at that card's number, clicks through ClickAndCollect()
// and then searches the card's events. Slots that start cards use different card numbers, so their
// addresses do not collide. Two slots run the built program as a separate process instead, and
// pureHelpers() needs no window. The window lives in the fixture's window_, which cleanup()
// destroys after a slot.
class PixavoWindowTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // Every name in the accessibility tree below the interface.
    static void collectAccessibleNames(QAccessibleInterface* node, QStringList& names, int depth) {
        // A node may be null, and the depth limit ends the recursion should the tree ever loop
        // back on itself; nodes more than 64 levels below the start are left out.
        if (!node || depth > 64) return;
        // Parents come before their children. Nodes without a name add an empty string and
        // repeated names stay in the list, which does no harm because the caller only asks whether
        // a given name is contained.
        names << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i) collectAccessibleNames(node->child(i), names, depth + 1);
    }

private slots:
    // QtTest calls this once before the first test slot, so it precedes every window opened here
    // and the settings wipe in cleanup().
    void initTestCase() { isolateUserFolders(); }
    // QtTest runs this after each test slot, also after a failed one, so a slot that returns early
    // from a QVERIFY leaves no window behind.
    void cleanup() {
        window_.reset();
        // Cleared after the window is gone, so that a setting written while it is being destroyed
        // cannot reach the next slot.
        QSettings().clear();
    }

    // Pins down what a user sees at start with the library loaded: sizes, tabs, default texts and
    // which buttons are enabled. Nothing is clicked and no card is running.
    void windowDefinition() {
        PixavoWindow* w = open();
        // The dialog form keeps its size; the call log is docked below it, on at start.
        auto* form = find<QWidget>("TForm1");
        QCOMPARE(form->size(), QSize(951, 528));
        // Equal minimum and maximum sizes are what make the form fixed; the size alone would also
        // match a form that can still be stretched.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QCOMPARE(w->width(), 951);
        QVERIFY(w->callLogPane()->isVisible() && !w->callLogPane()->isFloating());
        QCOMPARE(w->dockWidgetArea(w->callLogPane()), Qt::BottomDockWidgetArea);
        // QRect::bottom() is the last row inside the rectangle, top + height - 1. A form at top 0
        // with height 528 gives 527, so a pane starting at 528 passes.
        QVERIFY(w->callLogPane()->geometry().top() >= form->geometry().bottom());
        QCOMPARE(w->font().pointSize(), 8);
        QCOMPARE(w->windowTitle(), QStringLiteral("Pixavo"));
        auto* tabs = find<QTabWidget>("PageControl1");
        const QStringList visible = {"实时采集", "内码文字", "点播显示页", "语音播放",
                                     "图片组",   "亮度控制", "软开/关屏",  "条屏内容显示"};
        // The count is compared first because a failing QCOMPARE leaves the slot, which keeps
        // visible[i] in range in the loop below.
        QCOMPARE(tabs->count(), visible.size());
        for (int i = 0; i < tabs->count(); ++i) QCOMPARE(tabs->tabText(i), visible[i]);
        // The hidden tabs belong to the window but sit outside it.
        for (const char* hidden : {"排队叫号", "划分区域", "时钟校验", "正计时", "倒计时", "显示屏参数"}) {
            const QString name = QStringLiteral("tab") + QString::fromUtf8(hidden);
            // A hidden tab must be absent under the window and present under unreachable().
            // Checking both tells a tab that was moved away from one that was never built. The
            // object name is "tab" followed by the caption.
            QVERIFY2(!w->findChild<QWidget*>(name), hidden);
            QVERIFY2(w->unreachable()->findChild<QWidget*>(name), hidden);
        }
        QCOMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("内码文字"));
        const struct {
            const char* field;
            const char* text;
        } defaults[] = {{"lbEditCardIP", "192.168.0.231"}, {"lbEditUID", "1"},           {"lbEditAreaWide", "192"},
                        {"lbEditAreaHeight", "64"},        {"lbEditServerPort", "8900"}, {"lbEditComPort", "1"},
                        {"lbEditComBaudRate", "9600"},     {"lbEditRS485Address", "1"},  {"lbEditTypeNo", "41"},
                        {"lbEditContent", "2015"},         {"LabeledEdit21", "1"},       {"lbEditBright", "6"},
                        {"edtPicture1", "E:\\1.bmp"},      {"edtPicture2", ""},          {"edtBarContent", "测试"}};
        // The table holds UTF-8 text because one default is Chinese; fromUtf8() turns it into the
        // QString the field returns.
        for (const auto& d : defaults) QCOMPARE(find<QLineEdit>(d.field)->text(), QString::fromUtf8(d.text));
        QCOMPARE(find<QComboBox>("cmbRSType")->currentText(), QStringLiteral("RS232"));
        // The library loaded: panel on, release on, load off; server side off until opened.
        QVERIFY(find<QWidget>("pnMain")->isEnabled());
        // Button1 loads the library and Button2 releases it, so exactly one of the two is enabled
        // at a time; loadReleaseLoadAndCloseGuard() walks through the change.
        QVERIFY(!find("Button1")->isEnabled());
        QVERIFY(find("Button2")->isEnabled());
        QVERIFY(find("btnOpenServer")->isEnabled());
        QVERIFY(!find("btnColseServer")->isEnabled());
        for (const char* b : {"btnCollectionDataTCP", "btnInternalTextTCP", "btnPlayPageTCP", "btnVoiceTCP",
                              "btnOpenScreenTCP", "btnCloseScreenTCP", "btnTemplateTCP", "btnLineUpTCP"}) {
            QVERIFY2(!find(b)->isEnabled(), b);
        }
        QVERIFY(find<QLabel>("lblLibraryStatus")->text().contains(QStringLiteral("libTavex.so")));
    }

    // Opens the window with a library path that does not exist. The window then behaves as if a
    // library were held: the panel is on, loading is off and closing is refused until release is
    // clicked, while the command buttons only write a log line.
    void libraryMissing() {
        // A path far wider than the window: the status line stays inside it, shortened,
        // with the whole text as its tooltip.
        const QString path =
            QStringLiteral("/nonexistent/") + QString(400, QLatin1Char('x')) + QStringLiteral("/libTavex.so");
        PixavoWindow* w = open(path);
        QVERIFY(!w->binding().isLoaded());
        // Same control states as after a successful load. The failure shows in the status line and
        // the log, not in disabled buttons.
        QVERIFY(find<QWidget>("pnMain")->isEnabled());
        QVERIFY(!find("Button1")->isEnabled());
        const auto* status = find<QLabel>("lblLibraryStatus");
        // text() still returns the whole path, so the shortening asked for here concerns how the
        // label is drawn and not the string it holds.
        QVERIFY(status->text().contains(QStringLiteral("未能加载")) && status->text().contains(path));
        QCOMPARE(status->toolTip(), status->text());
        // Maps the label's right edge into window coordinates. A label that grew with its
        // 425-character path would end beyond the window's width.
        QVERIFY(status->mapTo(w, QPoint(status->width(), 0)).x() <= w->width());
        QCOMPARE(find<QWidget>("TForm1")->size(), QSize(951, 528));
        // Command buttons do nothing, not even the conversion message; the log says why.
        set("lbEditComBaudRate", QStringLiteral("x"));
        // The baud rate was just made unreadable, so a button that parsed its fields before
        // looking for the library would show the conversion box and fail the isEmpty() check.
        for (const char* b : {"Button16", "Button15", "Button6", "btnPlayPageUDP", "btnBright", "bBtnUDPSend",
                              "btnAddPageShow", "btnSendBarContent"}) {
            // The log keeps growing over the loop, so the length before the click marks where this
            // button's own lines begin; exactly one line is expected.
            const qsizetype before = logSize();
            QVERIFY2(ClickAndCollect(find(b)).isEmpty(), b);
            const QStringList lines = logLinesFrom(before);
            QVERIFY2(lines.size() == 1 &&
                         lines[0].contains(find(b)->text() + QStringLiteral("：未调用：没有已加载的动态库")),
                     qPrintable(lines.join(QLatin1Char('\n'))));
        }
        // Closing is refused even though nothing was loaded: what counts is that release has not
        // been clicked. Collect() runs the action and returns the boxes it raised.
        const auto refused = Collect([w] { w->close(); });
        expectBox(refused, QStringLiteral("Pixavo"), QStringLiteral("动态库已加载，请点击【释放DLL】按钮后再退出！"),
                  QMessageBox::NoIcon, nullptr);
        QVERIFY(w->isVisible());
        // Release works without a loaded library and lifts the guard, so the second close() raises
        // no box and hides the window.
        find("Button2")->click();
        QVERIFY(Collect([w] { w->close(); }).isEmpty());
        QVERIFY(!w->isVisible());
    }

    // Tests TavexBinding on its own, without a window, for two different failures: no library file
    // found, and a file found that is not a library.
    void loadFailuresNameTheFiles() {
        // A failed load names the files that were there and the names that were searched
        // for, never a variant Qt made up ("liblibTavex.so.1.so").
        QTemporaryDir empty;
        TavexBinding searched({}, empty.path());
        // The system's search path is tried too, so load() can succeed on a machine where the
        // library is installed. The exact message is therefore compared only after a failure.
        if (!searched.load()) {
            QCOMPARE(searched.status(),
                     QStringLiteral(
                         "未能加载动态库：程序所在文件夹及系统的动态库搜索路径中都没有 libTavex.so.1、libTavex.so"));
        }
        QVERIFY2(!searched.status().contains(QStringLiteral("liblib")), qPrintable(searched.status()));
        const QString notALibrary = empty.filePath(QStringLiteral("libTavex.so.1"));
        QFile file(notALibrary);
        // Four bytes of text under the library's name: the file exists and can be read, but the
        // dynamic loader must reject it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("text") > 0);
        file.close();
        // A fresh binding, so that nothing of the first search's status carries over into this
        // one.
        TavexBinding found({}, empty.path());
        // Not conditional like the first half: a file in the given folder that cannot be loaded
        // has to end in failure, even where the system has a working library.
        QVERIFY(!found.load());
        // The path must be followed directly by an opening bracket, so the message names the file
        // that was tried before it gives the reason.
        QVERIFY2(found.status().startsWith(QStringLiteral("未能加载动态库：%1(").arg(notALibrary)) &&
                     !found.status().contains(QStringLiteral("liblib")),
                 qPrintable(found.status()));
    }

    // Goes round the whole cycle: close refused, release, load again, send, release, close
    // accepted. The send in the middle shows that the functions work after a second load, not
    // merely that the flags changed.
    void loadReleaseLoadAndCloseGuard() {
        CardProcess card;
        QVERIFY2(card.start({"--listen", "--address", CardIp(1)}), qPrintable(card.error()));
        PixavoWindow* w = open();
        pointAtCard(1);
        // The refusal is checked here just by a box appearing; libraryMissing() compares its text.
        QVERIFY(!Collect([w] { w->close(); }).isEmpty());
        QVERIFY(w->isVisible());

        find("Button2")->click();
        QVERIFY(!w->binding().isLoaded());
        // Release turns the whole panel off, which is what keeps the command buttons from being
        // clicked while no library is held.
        QVERIFY(!find<QWidget>("pnMain")->isEnabled());
        QVERIFY(find("Button1")->isEnabled());
        QVERIFY(!find("Button2")->isEnabled());

        find("Button1")->click();
        QVERIFY(w->binding().isLoaded());
        QVERIFY(find<QWidget>("pnMain")->isEnabled());
        expectBox(ClickAndCollect(find("Button15")), kSystemNotice, QStringLiteral("发送成功"),
                  QMessageBox::Information, nullptr);
        // Both pieces have to occur in the same event, and exactly one event may match, so a
        // doubled send would fail.
        QCOMPARE(card.eventsWith({"\"text\":\"实时采集动态库DEMO\"", "\"width\":192"}).size(), 1);

        find("Button2")->click();
        QVERIFY(Collect([w] { w->close(); }).isEmpty());
        QVERIFY(!w->isVisible());
    }

    // Clicks the network send buttons one after another against a listening card and compares each
    // box with the frame that arrived. The window and the card are shared by all cases, so frame
    // counts build up over the slot.
    void networkButtons() {
        CardProcess card;
        QVERIFY2(card.start({"--listen", "--address", CardIp(2)}), qPrintable(card.error()));
        open();
        pointAtCard(2);
        const struct {
            const char* button;
            const char* text;
            QStringList pieces;  // of the frame the card decoded
        } cases[] = {
            {"Button16", "发送成功", {"\"type_no\":41", "\"text\":\"2015\"", "\"extra\":[1,1,1]"}},
            {"Button15", "发送成功", {"\"text\":\"实时采集动态库DEMO\"", "\"uid\":\"000000001\"", "\"height\":64"}},
            {"btnPlayPageUDP", "发送成功", {"\"page\":1"}},
            {"Button7", "发送成功", {"\"text\":\"欢迎光临\"", "\"forward_port\":1"}},
            {"btnBright", "亮度调节成功", {"\"level\":6"}},
        };
        for (const auto& c : cases) {
            // Taken before the click, so that the check afterwards proves this click sent exactly
            // one frame, neither none nor two.
            const int before = card.frameCount();
            expectBox(ClickAndCollect(find(c.button)), kSystemNotice, QString::fromUtf8(c.text),
                      QMessageBox::Information, nullptr);
            QVERIFY2(card.frameCount() == before + 1, c.button);
            // The search covers every event since the card started, so a case's pieces must fit
            // its own command alone. Pieces that also matched an earlier case would give a size of
            // 2.
            QVERIFY2(card.eventsWith(c.pieces).size() == 1, c.button);
        }
        // Required fields: an empty card IP or type number sends nothing and says nothing.
        set("lbEditTypeNo", QString());
        // The card IP is still valid here, so the empty type number alone stops the send.
        QVERIFY(ClickAndCollect(find("Button16")).isEmpty());
        set("lbEditCardIP", QString());
        QVERIFY(ClickAndCollect(find("btnBright")).isEmpty());
        // Five cases with one frame each; the two clicks with an empty field added nothing.
        QCOMPARE(card.frameCount(), 5);
    }

    // The serial counterpart of networkButtons(): the card offers a tty in its own folder, and
    // mapSerial() ties the window's COM port to it.
    void serialButtons() {
        CardProcess card;
        QVERIFY2(card.start({"--serial", "--link", "{dir}/tty"}), qPrintable(card.error()));
        open();
        pointAtCard(3);
        QVERIFY(mapSerial(3, card));
        // The success text is the same for all five, while title and icon are not: btnplaypagecom
        // shows a plain box titled Pixavo, the others an information box with the system notice
        // title.
        const struct {
            const char* button;
            QString title;
            QMessageBox::Icon icon;
            QStringList pieces;
        } cases[] = {
            {"Button6", kSystemNotice, QMessageBox::Information, {"\"type_no\":41", "\"text\":\"2015\""}},
            {"Button51", kSystemNotice, QMessageBox::Information, {"\"text\":\"实时采集动态库DEMO\""}},
            {"btnplaypagecom", QStringLiteral("Pixavo"), QMessageBox::NoIcon, {"\"page\":1"}},
            {"Button8", kSystemNotice, QMessageBox::Information, {"\"text\":\"欢迎光临\""}},
            // The bar screen's defaults: red, speed 1, shown at once, kept until power-off.
            {"btnSendBarContent",
             kSystemNotice,
             QMessageBox::Information,
             {"\"text\":\"测试\"", "\"colour\":1", "\"speed\":1", "\"move_in\":0", "\"move_out\":0",
              "\"power_off_save\":false"}},
        };
        for (const auto& c : cases) {
            expectBox(ClickAndCollect(find(c.button)), c.title, QStringLiteral("发送成功"), c.icon, nullptr);
            // Appending the channel to a copy of the pieces makes sure the command came over the
            // serial line. The case itself is const and stays unchanged.
            QVERIFY2(card.eventsWith(QStringList(c.pieces) << "\"channel\":\"serial\"").size() == 1, c.button);
        }
    }

    // The baud rate holds a letter O in place of a zero. Every serial button must stop at the
    // conversion and name both the field and its content.
    void letterInBaudRate() {
        CardProcess card;
        QVERIFY2(card.start({"--serial", "--link", "{dir}/tty"}), qPrintable(card.error()));
        PixavoWindow* w = open();
        pointAtCard(4);
        QVERIFY(mapSerial(4, card));
        set("lbEditComBaudRate", QStringLiteral("96O0"));
        for (const char* b : {"Button6", "Button51", "btnplaypagecom", "Button8", "btnSendBarContent"}) {
            const auto boxes = ClickAndCollect(find(b));
            QVERIFY2(boxes.size() == 1, b);
            QCOMPARE(boxes[0].icon, QMessageBox::Critical);
            // The error box belongs to the window, unlike the boxes after a successful serial
            // send, which have no owner.
            QCOMPARE(boxes[0].owner, w);
            QVERIFY2(
                boxes[0].text.contains(QStringLiteral("“波特率”")) && boxes[0].text.contains(QStringLiteral("96O0")),
                qPrintable(boxes[0].text));
        }
        // Checked once after all five clicks, since a count of zero at the end covers each of
        // them.
        QCOMPARE(card.frameCount(), 0);
    }

    // Sends an image group whose middle picture field holds only spaces. The blank field must be
    // skipped without leaving a gap, and the other two pictures must keep their order.
    void imageGroupPictures1And3() {
        CardProcess card;
        QVERIFY2(card.start({"--listen", "--address", CardIp(5)}), qPrintable(card.error()));
        open();
        pointAtCard(5);
        QTemporaryDir dir;
        set("edtPicture1", writePicture(dir, QStringLiteral("dark.bmp"), Qt::black));
        set("edtPicture2", QStringLiteral("  "));
        set("edtPicture3", writePicture(dir, QStringLiteral("light.bmp"), Qt::white));
        set("lbEditAreaWide", QStringLiteral("64"));
        set("lbEditAreaHeight", QStringLiteral("32"));
        set("lbEditUID", QStringLiteral("77"));
        expectBox(ClickAndCollect(find("btnImageGroupTCP")), QStringLiteral("Pixavo"), QStringLiteral("发送成功！"),
                  QMessageBox::NoIcon, nullptr);
        // One group of two images, in the order of fields 1 and 3: dark sets every bit.
        const QString state = card.state();
        QVERIFY2(state.contains(QStringLiteral("\"image_count\": 2")), qPrintable(state));
        // The area is 64 by 32 pixels at one bit each: 2048 bits are 256 bytes, written as 512 hex
        // digits. Black gives all f and white all 0. The surrounding quotes make the match cover a
        // complete string and not a stretch of a longer one.
        const QString dark = QStringLiteral("\"") + QString(64 * 32 / 8 * 2, QLatin1Char('f')) + QStringLiteral("\"");
        const QString light = QStringLiteral("\"") + QString(64 * 32 / 8 * 2, QLatin1Char('0')) + QStringLiteral("\"");
        const auto darkAt = state.indexOf(dark);
        const auto lightAt = state.indexOf(light);
        // indexOf() returns -1 when nothing is found, so this single condition covers a missing
        // dark image, a missing light image and the wrong order.
        QVERIFY2(darkAt >= 0 && lightAt > darkAt, qPrintable(state));
    }

    // Builds a program step by step (page, area, image) and sends it. A successful send empties
    // the program held by the library, while a failed one keeps it, as misleadingBoxes() checks.
    void templateSequence() {
        CardProcess card;
        QVERIFY2(card.start({"--listen", "--address", CardIp(6)}), qPrintable(card.error()));
        PixavoWindow* w = open();
        pointAtCard(6);
        QTemporaryDir dir;
        set("edtPicture1", QString());
        // With no picture path the image step stops at its own box. The path filled in afterwards
        // starts with a space, so the later success also shows that the path is trimmed.
        expectBox(ClickAndCollect(find("btnAddImg")), QStringLiteral("Pixavo"), QStringLiteral("请添加图片文件路径！"),
                  QMessageBox::NoIcon, nullptr);
        set("edtPicture1", QStringLiteral(" ") + writePicture(dir, QStringLiteral("one.bmp"), Qt::black));
        const QString notice = QStringLiteral("提示");
        // The order matters: an area goes onto a page and an image into an area, so each step
        // relies on the one before it.
        expectBox(ClickAndCollect(find("btnAddPageShow")), notice, QStringLiteral("显示页添加成功"),
                  QMessageBox::Information, nullptr);
        expectBox(ClickAndCollect(find("btnAddArea")), notice, QStringLiteral("区域添加成功"), QMessageBox::Information,
                  nullptr);
        expectBox(ClickAndCollect(find("btnAddImg")), notice, QStringLiteral("图片组素材添加成功"),
                  QMessageBox::Information, nullptr);
        // The result of the program send is a box owned by the window; the boxes of the three
        // adding steps have no owner.
        expectBox(ClickAndCollect(find("bBtnUDPSend")), kSystemNotice, QStringLiteral("发送成功(返回0)"),
                  QMessageBox::Information, w);
        // Only picture 1: one image, no empty second path.
        QVERIFY2(card.state().contains(QStringLiteral("\"image_count\": 1")), qPrintable(card.state()));
        // The program went out and was emptied: sending again finds no page.
        const auto again = ClickAndCollect(find("bBtnUDPSend"));
        QCOMPARE(again.size(), 1);
        // Only the icon is compared here; the full text for a send without a program is a case in
        // misleadingBoxes().
        QCOMPARE(again[0].icon, QMessageBox::Warning);
        set("lbEditCardIP", QString());
        // The empty address is reported even though there is no program left either, so the
        // address is checked first.
        expectBox(ClickAndCollect(find("bBtnUDPSend")), kSystemNotice, QStringLiteral("客户端IP地址不能为空"),
                  QMessageBox::Warning, w);
    }

    // Runs against a stub library that lacks most of the functions the buttons want. Such a
    // library still counts as loaded, and a missing function is reported by the click that needs
    // it.
    void stubResultsAndMissingExports() {
        PixavoWindow* w = open(qEnvironmentVariable("PIXAVO_STUB"));
        QVERIFY(w->binding().isLoaded());
        // Nothing was added before this send. The 5 in the text is the stub's return value, turned
        // into words as TemplateResultText() does.
        expectBox(ClickAndCollect(find("bBtnUDPSend")), kSystemNotice, QStringLiteral("未找到所提供的IP(返回5)"),
                  QMessageBox::Warning, w);
        for (const char* b : {"Button16", "btnAddPageShow", "btnSendBarContent"}) {
            const auto boxes = ClickAndCollect(find(b));
            QVERIFY2(boxes.size() == 1 && boxes[0].text.contains(QStringLiteral("未提供函数")), b);
        }
        // Buttons whose functions no library of ours offers: looked up, not called.
        const struct {
            const char* button;
            const char* name;
        } absent[] = {{"btnExportPackage", "BuffToTxT"},
                      {"btnCountUp", "CheckTimzjUDP"},
                      {"btnExternalControl", "sendexternalcontroludp"},
                      {"btnReadParameter1", "LedParameterTcp"},
                      {"btnBatchInternalText", "SendBatchInternalText"},
                      {"btnLineUpRS485", "SetComCallBack"}};
        for (const auto& a : absent) {
            const auto boxes = ClickAndCollect(find(a.button));
            // The box has to name the function that was looked up, so that a user can tell which
            // export the library lacks.
            QVERIFY2(boxes.size() == 1 && boxes[0].text.contains(QString::fromLatin1(a.name)), a.button);
        }
    }

    // Opens the window with its hidden tabs shown, then sends a call text, a time check and a
    // complete program from them.
    void hiddenTabButtons() {
        // Shown with --all-tabs, the hidden tabs' buttons keep their actions.
        CardProcess card;
        QVERIFY2(card.start({"--listen", "--address", CardIp(8)}), qPrintable(card.error()));
        PixavoWindow* w = open(qEnvironmentVariable("PIXAVO_LIBRARY"), true);
        pointAtCard(8);
        // In the bytes expected below, 1d opens the text and 1c ends it, while 1f, 1e and 0a each
        // close one of the three coloured pieces. This is the framing that pureHelpers() checks on
        // BuildCallText().
        const auto lineUp = ClickAndCollect(find("btnLineUpUDP"));
        expectBox(lineUp, QStringLiteral("Pixavo"), QStringLiteral("发送成功"), QMessageBox::NoIcon, nullptr);
        // Each piece followed by the code of its colour (red 1F, green 1E, yellow 0A), in GBK.
        QCOMPARE(card.eventsWith({"\"window\":1", "\"flash\":false",
                                  "\"text_gbk\":\"1dc7eb1f41303135331ebac5b5bd3130bac5b4b0bfda0a1c\""})
                     .size(),
                 1);
        expectBox(ClickAndCollect(find("btnTimeCheckUDP")), kSystemNotice, QStringLiteral("校验成功"),
                  QMessageBox::Information, nullptr);
        const QString notice = QStringLiteral("提示");
        // The same page, area, content, send order as in templateSequence(), here with a text and
        // a date in place of a picture.
        expectBox(ClickAndCollect(find("btnAddPageUdp")), notice, QStringLiteral("显示页添加成功"),
                  QMessageBox::Information, nullptr);
        expectBox(ClickAndCollect(find("btnAddArea3216")), notice, QStringLiteral("区域添加成功"),
                  QMessageBox::Information, nullptr);
        expectBox(ClickAndCollect(find("btnAddText1Udp")), notice, QStringLiteral("内码文字添加成功"),
                  QMessageBox::Information, nullptr);
        expectBox(ClickAndCollect(find("btnAddDate")), notice, QStringLiteral("日期时间添加成功"),
                  QMessageBox::Information, nullptr);
        expectBox(ClickAndCollect(find("btnSendTemplateUdp")), kSystemNotice, QStringLiteral("发送成功(返回0)"),
                  QMessageBox::Information, w);
    }

    // Checks the functions that turn texts and codes into other texts, with neither window nor
    // card.
    void pureHelpers() {
        const QByteArray pieces[3] = {"A", "B1", ""};
        const int colours[3] = {0, 1, 2};
        // The expected bytes are split into several literals on purpose. A hex escape takes in
        // every hex digit that follows, so "\x1DA" would be read as one escape and not as 1D
        // followed by the letter A. The empty third piece still gets its colour code, 0A, before
        // the closing 1C.
        QCOMPARE(BuildCallText(pieces, colours), QByteArray("\x1D"
                                                            "A\x1F"
                                                            "B1\x1E"
                                                            "\x0A\x1C"));
        // Names are trimmed and blank ones dropped, so fields 1 and 3 are joined by a single comma
        // with no empty entry between them.
        QCOMPARE(JoinPictureList(QStringLiteral(" a.bmp "), QString(), QStringLiteral("c.bmp")),
                 QStringLiteral("a.bmp,c.bmp"));
        QCOMPARE(JoinPictureList(QStringLiteral("a.bmp"), QStringLiteral("  "), QString()), QStringLiteral("a.bmp"));
        // Results 3 and 4 share their wording and differ only in the number shown. A value without
        // a text of its own, such as -7, gets the general failure message.
        const struct {
            int result;
            const char* text;
        } programResults[] = {{0, "发送成功(返回0)"},       {1, "未发送：节目不完整或图片无法读取，或发送出错(返回1)"},
                              {2, "控制卡无应答(返回2)"},   {3, "控制卡拒收节目(返回3)"},
                              {4, "控制卡拒收节目(返回4)"}, {5, "未找到所提供的IP(返回5)"},
                              {-7, "发送失败(返回-7)"}};
        for (const auto& r : programResults) QCOMPARE(TemplateResultText(r.result), QString::fromUtf8(r.text));
        // Every two hex digits become one decimal number without leading zeros: 0A gives 10, FF
        // gives 255 and 30 gives 48. The sixteen digits here yield eight numbers.
        QCOMPARE(InnerCodeNumbers(QStringLiteral("00010A0BFF102030")),
                 QStringList({"0", "1", "10", "11", "255", "16", "32", "48"}));
        // Two digits short, so only seven numbers could be read. The result is an empty list and
        // not a partial one.
        QVERIFY(InnerCodeNumbers(QStringLiteral("00010A0BFF1020")).isEmpty());
        // The first four characters are one part and the remaining eight the other; leading zeros
        // are kept in both.
        QCOMPARE(ScreenSize(QStringLiteral("019200000064")),
                 qMakePair(QStringLiteral("0192"), QStringLiteral("00000064")));
        QCOMPARE(ScreenColourName(QStringLiteral("2")), QStringLiteral("双基色"));
        QCOMPARE(PlayStateName(QStringLiteral("0")), QStringLiteral("LED关屏"));
        int value = 0;
        // Spaces around the number and a minus sign are accepted, while a hex prefix and an empty
        // text are refused. The && guarantees that value is read after it has been set.
        QVERIFY(ParseDecimal(QStringLiteral(" -12 "), value) && value == -12);
        QVERIFY(!ParseDecimal(QStringLiteral("0x10"), value));
        QVERIFY(!ParseDecimal(QString(), value));
    }

    // Here the card connects to the window's server, not the other way round. The slot tries ports
    // that cannot work, opens the server, waits until the card is known, sends over its connection
    // and closes again. The card's reply list ties the result to the order of frames, so an extra
    // send anywhere would shift every later answer.
    void serverButtons() {
        CardProcess card;
        // The probe's frame is accepted, the next one refused, later ones accepted.
        QVERIFY2(card.start({"--address", CardIp(7), "--connect", QStringLiteral("127.0.0.1:%1").arg(Port(7)),
                             "--reply", "accept,refuse2,accept"}),
                 qPrintable(card.error()));
        PixavoWindow* w = open();
        pointAtCard(7);
        set("lbEditServerPort", QString());
        expectBox(ClickAndCollect(find("btnOpenServer")), kSystemNotice, QStringLiteral("端口不能为空"),
                  QMessageBox::Warning, w);
        const char* serverSide[] = {"btnCollectionDataTCP", "btnInternalTextTCP", "btnPlayPageTCP",
                                    "btnVoiceTCP",          "btnOpenScreenTCP",   "btnCloseScreenTCP"};
        // Ports the server cannot have: a box, nothing started, the buttons as they were.
        // (The library would take 70000 modulo 65536 and listen on 4464.)
        QTcpServer otherProgram;
        // Holds the port for the whole slot, so that opening the server on it has to fail with the
        // "in use" box.
        QVERIFY(otherProgram.listen(QHostAddress::LocalHost, static_cast<quint16>(Port(12))));
        const struct {
            QString port;
            QString text;
        } unusable[] = {
            {QStringLiteral("70000"), QStringLiteral("端口70000超出范围(1–65535)，未打开服务")},
            {QStringLiteral("0"), QStringLiteral("端口0超出范围(1–65535)，未打开服务")},
            {QString::number(Port(12)),
             QStringLiteral("打开服务失败：端口%1无法监听(可能已被其他程序占用)").arg(Port(12))},
        };
        for (const auto& u : unusable) {
            set("lbEditServerPort", u.port);
            expectBox(ClickAndCollect(find("btnOpenServer")), kSystemNotice, u.text, QMessageBox::Warning, w);
            // A failed attempt must leave the buttons as they were, so that the user can correct
            // the port and try again.
            QVERIFY(find("btnOpenServer")->isEnabled());
            QVERIFY(!find("btnColseServer")->isEnabled());
            for (const char* b : serverSide) QVERIFY2(!find(b)->isEnabled(), b);
        }
        set("lbEditServerPort", QString::number(Port(7)));
        // Success is silent; the change in the buttons is the only sign of it.
        QVERIFY(ClickAndCollect(find("btnOpenServer")).isEmpty());
        QVERIFY(!find("btnOpenServer")->isEnabled());
        QVERIFY(find("btnColseServer")->isEnabled());
        for (const char* b : serverSide) QVERIFY2(find(b)->isEnabled(), b);
        // The server files the card once it has answered the greeting; until then a send
        // over its connection fails at once, without a frame.
        const auto startPlay = exportOf<decltype(&::StartPlay_Net)>("StartPlay_Net");
        // Kept in a variable because constData() points into this array, which has to outlive the
        // calls in the loop below.
        const QByteArray ip = CardIp(7).toLatin1();
        // The loop repeats as long as the probe returns 1, for up to ten seconds. qWait() keeps
        // the event loop running between attempts, which a plain sleep would not.
        const QDeadlineTimer deadline(10000);
        int probe = 1;
        while ((probe = startPlay(ip.constData(), 3)) == 1 && !deadline.hasExpired()) QTest::qWait(20);
        // Fails if the card was still unknown at the deadline or the probe ended in another error.
        // The successful probe uses up the first "accept" in the reply list.
        QCOMPARE(probe, 0);

        // The second frame, so it meets "refuse2": the card answers with status 2, which the
        // window shows as return code 3.
        const auto refused = ClickAndCollect(find("btnCollectionDataTCP"));
        expectBox(refused, QString(), QStringLiteral("发送失败！返回码：3(控制卡拒收该命令(状态2))"),
                  QMessageBox::Information, nullptr);
        const struct {
            const char* button;
            const char* text;
            QMessageBox::Icon icon;
        } accepted[] = {{"btnCollectionDataTCP", "发送成功！", QMessageBox::Information},
                        {"btnInternalTextTCP", "发送成功", QMessageBox::Information},
                        {"btnPlayPageTCP", "发送成功", QMessageBox::Information},
                        {"btnVoiceTCP", "发送成功", QMessageBox::Information},
                        {"btnOpenScreenTCP", "软开屏成功！", QMessageBox::NoIcon},
                        {"btnCloseScreenTCP", "软关屏成功！", QMessageBox::NoIcon}};
        // From the third frame on the card accepts, so the same button that has just been refused
        // now succeeds.
        for (const auto& a : accepted) {
            const auto boxes = ClickAndCollect(find(a.button));
            QVERIFY2(boxes.size() == 1 && boxes[0].text == QString::fromUtf8(a.text) && boxes[0].icon == a.icon,
                     a.button);
        }
        // One successful probe, one refused send and six accepted ones make eight. Probes made
        // before the card was known sent no frame.
        QCOMPARE(card.eventsWith({"\"event\":\"frame\""}).size(), 8);

        // Closing the server brings every button back to its state before the opening, again
        // without a box.
        QVERIFY(ClickAndCollect(find("btnColseServer")).isEmpty());
        QVERIFY(find("btnOpenServer")->isEnabled());
        QVERIFY(!find("btnColseServer")->isEnabled());
        for (const char* b : serverSide) QVERIFY2(!find(b)->isEnabled(), b);
    }
    // Walks the accessibility tree once with the hidden tabs left out and once with them shown,
    // and looks for known captions.
    void hiddenTabsOutOfReach() {
        // What an accessibility client (a screen reader, a UI driver) finds from the
        // application down: the hidden tabs and controls only with --all-tabs.
        const QStringList unreachable = {"排队叫号",         "划分区域",       "时钟校验",        "正计时",
                                         "倒计时",           "显示屏参数",     "校验时间【UDP】", "发送叫号信息【UDP】",
                                         "批量发送内码文字", "点播图片组测试", "图片效果：",      "叫号服务",
                                         "打开连接"};
        for (const bool allTabs : {false, true}) {
            open(qEnvironmentVariable("PIXAVO_LIBRARY"), allTabs);
            QStringList names;
            // Starts at the application and not at the window, so a hidden tab kept in another
            // top-level widget would be found as well.
            collectAccessibleNames(QAccessible::queryAccessibleInterface(qApp), names, 0);
            for (const char* reachable : {"内码文字", "条屏内容显示", "打开服务", "发送内码文字【UDP】",
                                          "选择图片1文件", "选择图片2文件", "选择图片3文件"}) {
                QVERIFY2(names.contains(QString::fromUtf8(reachable)), reachable);
            }
            for (const QString& name : unreachable) {
                // Comparing with allTabs tests both directions in one line: the name must be
                // absent in the first pass and present in the second.
                QVERIFY2(names.contains(name) == allTabs, qPrintable(name + (allTabs ? " missing" : " reachable")));
            }
            // Destroyed before the next pass, so that its names cannot be mistaken for those of
            // the second window.
            window_.reset();
        }
    }

    // Runs table cases with one window against three cards that accept, refuse or stay silent.
    // Besides the box, each case states whether its card received a frame, which catches a box
    // that claims something other than what happened.
    void misleadingBoxes() {
        // Each click's box must say what happened, and the card must have got what the
        // box says: program sends, image groups and numbers the card's field cannot carry.
        CardProcess accepting;
        CardProcess refusing;
        CardProcess silent;
        QVERIFY2(accepting.start({"--listen", "--address", CardIp(9)}), qPrintable(accepting.error()));
        QVERIFY2(refusing.start({"--listen", "--address", CardIp(10), "--reply", "refuse2"}),
                 qPrintable(refusing.error()));
        QVERIFY2(silent.start({"--listen", "--address", CardIp(13), "--reply", "silent"}), qPrintable(silent.error()));
        PixavoWindow* w = open();
        pointAtCard(9);
        QTemporaryDir dir;
        const QString picture = writePicture(dir, QStringLiteral("shown.bmp"), Qt::black);
        const QString missing = dir.filePath(QStringLiteral("missing.bmp"));
        // Returns a function that the loop runs later, so the path is captured by copy; a
        // reference to the parameter would be dangling by then.
        const auto program = [this](const QString& picture1) {
            return [this, picture1] {
                set("edtPicture1", picture1);
                // The boxes of these steps are dropped here; templateSequence() checks them.
                for (const char* b : {"btnAddPageShow", "btnAddArea", "btnAddImg"}) ClickAndCollect(find(b));
            };
        };
        // Only the pointers are captured, which is enough because the callers pass string
        // literals.
        const auto field = [this](const char* name, const char* text) {
            return [this, name, text] { set(name, QString::fromUtf8(text)); };
        };
        // Expected after each failed program send: the program stays in the library so that it can
        // be corrected and sent again.
        const QString kept = QStringLiteral("\n节目仍保留在动态库中，可修正后再次发送，或点击【清空节目】重新编排。");
        const QString notSent = QStringLiteral("未发送：节目不完整或图片无法读取，或发送出错(返回1)") + kept;
        const QString app = QStringLiteral("Pixavo");
        struct Case {
            const char* name;
            const CardProcess* card;
            int cardNo;
            std::function<void()> setup;
            const char* button;
            QString title;
            QString text;
            QMessageBox::Icon icon;
            bool ownedByWindow;
            bool cardGetsFrames;
        };
        // The order counts because the window is opened once. The send without a program has to
        // come first, as a failed send keeps what was added. Edited fields are not restored
        // either, so each later case uses a button that its predecessors' bad values do not
        // disturb.
        const Case cases[] = {
            {"program send without a program", &accepting, 9, [] {}, "bBtnUDPSend", kSystemNotice, notSent,
             QMessageBox::Warning, true, false},
            {"program with a picture that does not exist", &accepting, 9, program(missing), "bBtnUDPSend",
             kSystemNotice, notSent, QMessageBox::Warning, true, false},
            {"program refused by the card", &refusing, 10, program(picture), "bBtnUDPSend", kSystemNotice,
             QStringLiteral("控制卡拒收节目(返回3)") + kept, QMessageBox::Warning, true, true},
            {"program to a card that never answers", &silent, 13, program(picture), "bBtnUDPSend", kSystemNotice,
             QStringLiteral("控制卡无应答(返回2)") + kept, QMessageBox::Warning, true, true},
            {"image group refused by the card", &refusing, 10, [] {}, "btnImageGroupTCP", app,
             QStringLiteral("发送失败！(返回3：控制卡拒收该命令(状态2))"), QMessageBox::NoIcon, false, true},
            {"letters as the brightness", &accepting, 9, field("lbEditBright", "abc"), "btnBright", app,
             QStringLiteral("“亮度等级”的内容“abc”不是有效的整数，未发送。"), QMessageBox::Critical, true, false},
            {"type number beyond a byte", &accepting, 9, field("lbEditTypeNo", "300"), "Button16", app,
             QStringLiteral("“种类编号”的内容“300”超出范围 0–255，未发送。"), QMessageBox::Critical, true, false},
            {"negative page", &accepting, 9, field("LabeledEdit21", "-1"), "btnPlayPageUDP", app,
             QStringLiteral("“页序号”的内容“-1”超出范围 0–255，未发送。"), QMessageBox::Critical, true, false},
        };
        for (const Case& c : cases) {
            set("lbEditCardIP", CardIp(c.cardNo));
            set("edtPicture1", picture);
            // Runs after the defaults are set, so a case can replace them, as the one with the
            // missing picture does.
            c.setup();
            // Counted after the setup, so the difference belongs to the tested click alone.
            const int before = c.card->frameCount();
            expectBox(ClickAndCollect(find(c.button)), c.title, c.text, c.icon, c.ownedByWindow ? w : nullptr);
            // Asks whether frames arrived at all, not how many, so a command that takes several
            // frames also passes.
            QVERIFY2((c.card->frameCount() > before) == c.cardGetsFrames, c.name);
        }
    }

    // Runs the program once from the build tree and once from a fresh install, and compares the
    // three lines it prints with what the serial card decoded.
    void startsAsTheReadmeDoes() {
        // The real program as scripts/run-pixavo.sh and the README start it: no --library,
        // COM1 mapped to a serial card. A test plugin loaded by Qt clicks "发送内码文字【COM】".
        const QString built = qEnvironmentVariable("PIXAVO_PROGRAM");
        const struct {
            const char* name;
            bool installed;
        } cases[] = {{"build tree", false}, {"installed prefix", true}};
        for (const auto& c : cases) {
            CardProcess card;
            QVERIFY2(card.start({"--serial", "--link", "{dir}/tty"}), qPrintable(card.error()));
            // Holds the installed files in the second case, and in both cases the configuration
            // and data folders given to the program.
            QTemporaryDir prefix;
            QString program = built;
            QString libraryFolder = QFileInfo(built).absolutePath();
            if (c.installed) {
                // Both components go into the same prefix: the program is then expected in bin,
                // and the library somewhere below the prefix.
                for (const char* component : {"Runtime", "Demo"}) {
                    QProcess install;
                    install.setProcessChannelMode(QProcess::MergedChannels);
                    install.start(qEnvironmentVariable("CMAKE_COMMAND"),
                                  {"--install", qEnvironmentVariable("PIXAVO_BUILD_DIR"), "--prefix", prefix.path(),
                                   "--component", component});
                    QVERIFY(install.waitForFinished(60000));
                    // The channels are merged, so the message of a failed install contains its
                    // error output too.
                    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
                }
                program = prefix.filePath(QStringLiteral("bin/pixavo"));
                // Just the prefix, since the folder below it that holds the library is not fixed
                // here; the status line is compared by its beginning and its end.
                libraryFolder = prefix.path();
            }
            QProcess pixavo;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_PLUGIN_PATH"), qEnvironmentVariable("PIXAVO_DRIVER_PLUGINS"));
            env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("pixavo_driver"));
            env.insert(QStringLiteral("PIXAVO_DRIVER_CLICK"), QStringLiteral("Button51"));
            // Without this variable the program has to find its library by itself; an inherited
            // value could hide a wrong search path.
            env.remove(QStringLiteral("LD_LIBRARY_PATH"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), prefix.filePath(QStringLiteral("config")));
            env.insert(QStringLiteral("XDG_DATA_HOME"), prefix.filePath(QStringLiteral("data")));
            pixavo.setProcessEnvironment(env);
            // The window's COM1 is mapped to the tty that the card created in its own folder, so
            // the click ends up at that card.
            pixavo.start(program, {"--card-ip", CardIp(11), "--server-port", QString::number(Port(11)), "--com-port",
                                   "1", "--map-com", QStringLiteral("1=") + card.dir() + QStringLiteral("/tty")});
            if (!pixavo.waitForFinished(60000)) {
                pixavo.kill();
                // Waits for the killed process to end, so that its remaining output can be read
                // for the message below.
                pixavo.waitForFinished();
                QFAIL(qPrintable(QString::fromUtf8(c.name) + QStringLiteral(" did not end: ") +
                                 QString::fromUtf8(pixavo.readAll())));
            }
            const QString out = QString::fromUtf8(pixavo.readAllStandardOutput());
            const QString err = QString::fromUtf8(pixavo.readAllStandardError());
            const QString why = QString::fromUtf8(c.name) + QStringLiteral(": ") + out + err;
            QCOMPARE(pixavo.exitCode(), 0);
            const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Has to come before the lines are indexed; with fewer than three the access would be
            // out of range.
            QVERIFY2(lines.size() == 3, qPrintable(why));
            QVERIFY2(lines[0].startsWith(QStringLiteral("status: 已加载动态库：") + libraryFolder) &&
                         lines[0].endsWith(QStringLiteral("/libTavex.so.1")),
                     qPrintable(why));
            // Every widget in Chinese, like the window: Qt's own button, the date picker's months.
            QCOMPARE(lines[1], QStringLiteral("locale: zh_CN 一月"));
            // The parts between the bars are the box's title, its text and the caption of its
            // button.
            QCOMPARE(lines[2], QStringLiteral("box: 系统提示|发送成功|确定"));
            QVERIFY2(card.eventsWith({"\"text\":\"实时采集动态库DEMO\"", "\"channel\":\"serial\""}).size() == 1,
                     qPrintable(card.events().join(QLatin1Char('\n'))));
        }
    }

    // Asks the program for its help without any display. Exit code 0 shows that the options are
    // answered without a connection to a display.
    void helpWithoutDisplay() {
        QProcess pixavo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The platform variable goes as well: the tests run with it set to offscreen, and a
        // program that inherited it would start without a display anyway.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        pixavo.setProcessEnvironment(env);
        pixavo.start(qEnvironmentVariable("PIXAVO_PROGRAM"), {"--help"});
        QVERIFY(pixavo.waitForFinished(30000));
        // Only standard output is read, so a help text printed to standard error would fail the
        // checks below.
        const QString out = QString::fromUtf8(pixavo.readAllStandardOutput());
        QCOMPARE(pixavo.exitCode(), 0);
        for (const char* option : {"--library", "--card-ip", "--map-com", "--all-tabs"}) {
            QVERIFY2(out.contains(QString::fromLatin1(option)), qPrintable(out));
        }
    }

    // Takes the calling-service buttons through one session on a serial card, then checks what the
    // card received and where the service's log was written.
    void callingServiceTab() {
        // With --all-tabs the calling-service family is on its own tab: open the serial
        // line, size the window display, send texts to window display 1, the audio prompt,
        // close. Its log goes to the user's data folder, not where the window started.
        CardProcess card;
        QVERIFY2(card.start({"--serial", "--link", "{dir}/tty"}), qPrintable(card.error()));
        QTemporaryDir started;
        // Moved before the window opens, so that a log written to a relative path would land in
        // this empty folder and be noticed at the end.
        QVERIFY(QDir::setCurrent(started.path()));
        open(qEnvironmentVariable("PIXAVO_LIBRARY"), true);
        pointAtCard(14);
        QVERIFY(mapSerial(14, card));
        const auto text = [this](const QString& t) { return [this, t] { set("edtLedText", t); }; };
        // The steps form a sequence: the connection opened first serves the sends, and after it is
        // closed the same send has to fail. The two long texts sit on either side of the limit: 67
        // screens of 14 bytes are 938, so 938 letters pass and 939 are refused.
        const struct {
            const char* button;
            std::function<void()> fill;
            QString text;
        } steps[] = {
            {"btnOpenConnection", [] {}, "调用成功(返回0)"},
            {"btnInitLed", [] {}, "调用成功(返回0)"},
            {"btnLedShowStyle", [] {}, "调用成功(返回0)"},
            {"btnSendToLed", text(QStringLiteral("请A0153号")), "调用成功(返回0)"},
            // A 128-pixel window display takes 67 screens of 14 bytes in one frame.
            {"btnSendToLed", text(QString(939, QLatin1Char('A'))),
             "“显示内容”有939字节(GBK)，屏宽128像素的窗口屏一帧最多容纳938字节，未发送。"},
            {"btnSendToLed", text(QString(938, QLatin1Char('A'))), "调用成功(返回0)"},
            {"btnSendAudio", [] {},
             "调用失败(返回201：没有语音模块应答：未找到语音模块(libVoicePlay.so / VoicePlay.dll)或其SendAudio入口)"},
            {"btnCloseConnection", [] {}, "调用成功(返回0)"},
            {"btnSendToLed", text(QStringLiteral("请A0153号")),
             "调用失败(返回201：未发送：串口未打开(请先打开连接)、写串口失败或文字过长)"},
        };
        for (const auto& s : steps) {
            s.fill();
            const auto boxes = ClickAndCollect(find(s.button));
            QVERIFY2(boxes.size() == 1 && boxes[0].text == s.text,
                     qPrintable(QString::fromLatin1(s.button) + (boxes.isEmpty() ? QString() : boxes[0].text)));
        }
        // The text was sent twice but may arrive only once, since the second attempt came after
        // the connection was closed.
        QVERIFY2(card.eventsWith({"\"text\":\"请A0153号\""}).size() == 1,
                 qPrintable(card.events().join(QLatin1Char('\n'))));
        const QString log = CallingServiceLogFile();
        QVERIFY2(log.startsWith(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Tavex/Pixavo/cs_logs/")),
                 qPrintable(log));
        QVERIFY2(QFileInfo(log).size() > 0, qPrintable(log));
        // Together with the path check above this shows that the log went to the data folder and
        // not, or not additionally, to the folder the window started in.
        QVERIFY(!QFileInfo::exists(started.filePath(QStringLiteral("cs_logs"))));
        // The current folder must be left as it was set. The canonical path is compared because
        // the temporary folder may be reached through a symbolic link.
        QCOMPARE(QDir::currentPath(), QDir(started.path()).canonicalPath());
        // The log's location is announced exactly once, however many service calls were made.
        QVERIFY(
            window_->callLog().lines().filter(QStringLiteral("叫号服务的调用日志写入 ") + DisplayPath(log)).size() ==
            1);
    }
};

// Supplies main(), which creates the application object and runs the test slots in the order they
// are declared.
QTEST_MAIN(PixavoWindowTest)
#include "pixavo_tests.moc"
