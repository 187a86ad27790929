// SPDX-License-Identifier: Apache-2.0
// The window as a tool kept open, driven headless like pixavo_tests.cpp: the call log's
// lines, the connected cards, the busy sign and a close asked for during a send, the
// values kept between starts, and each refusal that replaced a false or silent box (text
// outside GBK, area sizes, texts too long, pictures that cannot be read, image groups
// too large). Card numbers N (window_fixture.h) 15-39 are this file's.
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "call_log_pane.h"
#include "panel_preview.h"
#include "remembered_fields.h"
#include "window_fixture.h"

namespace {

// A log line without its time ("12:00:00.000  ").
QStringList WithoutTimes(const QStringList& lines) {
    // A line that begins with a space belongs under a call and is kept whole, indent and time
    // included. The others lose their first 14 characters: 12 for a time such as 12:00:00.000 and
    // two spaces.
    QStringList out;
    for (const QString& line : lines) out << (line.startsWith(QLatin1Char(' ')) ? line : line.mid(14));
    return out;
}

// Builds the expected call text from the export's name, the fixed demo text and the rest of the
// arguments. The caller passes that rest with its closing parenthesis. The two-argument arg()
// fills both places in one pass, so a percent sign inside the arguments would not be taken for a
// marker.
QString InternalTextCall(const char* name, const QString& line) {
    return QStringLiteral("%1(\"实时采集动态库DEMO\", %2").arg(QString::fromLatin1(name), line);
}

}  // namespace

// Qt Test runs the private slots below as separate tests, with initTestCase() once at the start
// and cleanup() after each test. QObject has to stay the first base, because moc demands it. The
// window lives in the fixture's window_, which a test fills through open().
class PixavoToolTest : public QObject, private WindowFixture {
    Q_OBJECT

private:
    // The calls the window made from the log index on (their lines without times).
    QStringList callsFrom(qsizetype first) const {
        // The arrow stands between a call and its result, so notes, refusals and box lines drop
        // out. An empty list after a refused click therefore means that no finished call to the
        // library was logged.
        QStringList calls;
        for (const QString& line : WithoutTimes(logLinesFrom(first))) {
            if (line.contains(QStringLiteral("  → "))) calls << line;
        }
        return calls;
    }

private slots:
    // Runs before any test opens a window or cleanup() erases the settings, so it must stay in
    // initTestCase() and not move into a single test.
    void initTestCase() { isolateUserFolders(); }
    void cleanup() {
        // The window goes first and the settings are erased after it, so nothing a dying window
        // might store survives. Qt Test calls this after a failed test too. Without it, values
        // kept by one test would show up as starting values in the next.
        window_.reset();
        QSettings().clear();
    }

    void callLogLines() {
        // What the pane says for a card that answers, one that is silent, one that
        // refuses, a silent serial line, and a click that sends nothing: the call, the
        // frames and answers under it (the frame as the card read it), then the box.
        CardProcess good;
        CardProcess silent;
        CardProcess refusing;
        CardProcess serial;
        QVERIFY2(good.start({"--listen", "--address", CardIp(15)}), qPrintable(good.error()));
        QVERIFY2(silent.start({"--listen", "--address", CardIp(16), "--reply", "silent"}), qPrintable(silent.error()));
        QVERIFY2(refusing.start({"--listen", "--address", CardIp(17), "--reply", "refuse2"}),
                 qPrintable(refusing.error()));
        QVERIFY2(serial.start({"--serial", "--link", "{dir}/tty", "--reply", "silent"}), qPrintable(serial.error()));
        open();
        pointAtCard(15);
        QVERIFY(mapSerial(18, serial));
        // The tail of the expected call, closing parenthesis included. The one marker takes the
        // card's IP, which the network cases fill in before the text goes into InternalTextCall().
        const QString udpArgs = QStringLiteral("\"%1\", 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0)");
        const QString udp = QStringLiteral("udp 127.200.0.%1:8800 ");
        // A null process marks the click that sends nothing: card 0 gives an empty IP, and the log
        // must hold the refusal alone. In the other rows the call is compared in full, while the
        // trace pieces are searched for as parts of lines.
        const struct {
            const char* name;
            int card;
            const CardProcess* process;
            const char* button;
            QString call;
            QStringList trace;  // pieces of the lines under the call, in order
            QString box;
        } cases[] = {
            {"good card",
             15,
             &good,
             "Button15",
             QStringLiteral("UDP 127.200.0.15:8800  ") +
                 InternalTextCall("SendInternalText_Net", udpArgs.arg(CardIp(15))) +
                 QStringLiteral("  → 返回0：控制卡已确认"),
             {udp.arg(15) + "attempt 1", udp.arg(15) + "> fe5c4b89", udp.arg(15) + "< fe5c4b89",
              "status \"1\": confirmed", udp.arg(15) + "result 0: the card confirmed the command"},
             QStringLiteral("提示框：「系统提示」发送成功")},
            {"silent card",
             16,
             &silent,
             "Button15",
             QStringLiteral("UDP 127.200.0.16:8800  ") +
                 InternalTextCall("SendInternalText_Net", udpArgs.arg(CardIp(16))) +
                 QStringLiteral("  → 返回2：控制卡在超时时间内无应答"),
             {udp.arg(16) + "attempt 1", udp.arg(16) + "> fe5c4b89", udp.arg(16) + "no answer within 400 ms",
              udp.arg(16) + "result 2"},
             QStringLiteral("提示框：「系统提示」发送失败")},
            {"refusing card",
             17,
             &refusing,
             "Button15",
             QStringLiteral("UDP 127.200.0.17:8800  ") +
                 InternalTextCall("SendInternalText_Net", udpArgs.arg(CardIp(17))) +
                 QStringLiteral("  → 返回3：控制卡拒收该命令(状态2)"),
             {udp.arg(17) + "attempt 1", udp.arg(17) + "> fe5c4b89", udp.arg(17) + "< fe5c4b89",
              "status \"2\": refused (3)", udp.arg(17) + "result 3"},
             QStringLiteral("提示框：「系统提示」发送失败")},
            {"silent serial line",
             18,
             &serial,
             "Button51",
             QStringLiteral("COM18 RS232 9600  ") +
                 InternalTextCall("SendInternalText_Com",
                                  QStringLiteral("\"1\", 1, 18, 9600, 192, 64, 1, 0, 1, 1, 0, 3, 2, 3, 1, 0, 0)")) +
                 QStringLiteral("  → 返回1：失败：串口无法打开、控制卡无应答或应答无法识别，或此线路不支持该命令"),
             {"serial COM18 9600 > fe5c4b89", "serial COM18 9600 result 1"},
             QStringLiteral("提示框：「系统提示」发送失败")},
            {"no card IP", 0, nullptr, "Button15", QStringLiteral("发送内码文字【UDP】：未发送：控制卡IP为空"), {}, {}},
        };
        // Each case sets its own timeouts, so none inherits those of the case before. By the
        // formula below, t = 50 makes the silent serial line wait 256 x 50 / 20 = 640 ms, where
        // 400 would take 5,120 ms. The silent network card needs the 400, as its trace names that
        // number.
        for (const auto& c : cases) {
            set("lbEditCardIP", c.card ? CardIp(c.card) : QString());
            set("lbEditComPort", QString::number(c.card));
            // A silent serial line is waited for 256 x t/20 ms: a short t keeps it quick.
            exportOf<decltype(&::SetTimeOut)>("SetTimeOut")(c.card == 18 ? 50 : 400, c.card == 18 ? 50 : 400);
            // Taken after the fields and timeouts are set, so that the lines compared are those of
            // the click.
            const qsizetype before = logSize();
            ClickAndCollect(find(c.button));
            const QStringList lines = WithoutTimes(logLinesFrom(before));
            // Failure text: the name of the case and the whole log of the click, so that a
            // mismatch can be read without running the test again.
            const QString all = QString::fromLatin1(c.name) + QStringLiteral(":\n") + lines.join(QLatin1Char('\n'));
            // Must come before first() and last(), which may not be called on an empty list.
            QVERIFY2(!lines.isEmpty(), qPrintable(all));
            QCOMPARE(lines.first(), c.call);
            // With nothing sent there is no box line, no trace and no card to ask, so the checks
            // further down do not apply.
            if (!c.process) {
                QCOMPARE(lines.size(), 1);
                continue;
            }
            QCOMPARE(lines.last(), c.box);
            QStringList trace;
            // Leaves out the first line (the call) and the last (the box). What stays is indented
            // and still has its time, since WithoutTimes() did not touch it: trimming and dropping
            // 13 characters removes the indent, the 12 characters of the time and one space.
            for (const QString& l : lines.mid(1, lines.size() - 2))
                trace << l.trimmed().mid(13);  // without the event's time
            // The position never goes back, so the pieces must appear in the order of the table.
            // Lines between two pieces are skipped. It also stays on the line that matched, so two
            // neighbouring pieces may be found in one line.
            qsizetype at = 0;
            for (const QString& piece : c.trace) {
                while (at < trace.size() && !trace[at].contains(piece)) ++at;
                // Reaching the end means the piece was not found after the previous one. This
                // check also stops the test before the next piece is looked for.
                QVERIFY2(at < trace.size(), qPrintable(QStringLiteral("no \"%1\" in ").arg(piece) + all));
            }
            // The frame as the window's log reads it is the frame as the card read it.
            const QStringList frames = c.process->eventsWith({"\"event\":\"frame\""});
            QVERIFY(!frames.isEmpty());
            // The card reports events as JSON lines. The newest frame's summary is what the card
            // itself understood of the bytes it received.
            const QString cardSummary =
                QJsonDocument::fromJson(frames.constLast().toUtf8()).object().value("summary").toString();
            // Outgoing frames carry " > " and answers " < ". Exactly one outgoing frame is
            // expected, for the silent cards too, so a send that repeated its frame would fail
            // here.
            const QStringList written = trace.filter(QStringLiteral(" > "));
            QCOMPARE(written.size(), 1);
            // The log puts the summary after the bytes, parted by two spaces. Comparing the end of
            // the line leaves the bytes out.
            QVERIFY2(written[0].endsWith(QStringLiteral("  ") + cardSummary),
                     qPrintable(written[0] + "\n" + cardSummary));
        }
        // "复制" copies every line when none is chosen, and the chosen ones otherwise.
        CallLogPane* pane = window_->callLogPane();
        // Nothing has been selected in the tree so far, which is the case where the button takes
        // the whole log.
        find("btnCopyCallLog")->click();
        QCOMPARE(QApplication::clipboard()->text(), window_->callLog().lines().join(QLatin1Char('\n')));
        auto* tree = pane->findChild<QTreeWidget*>(QStringLiteral("treeCallLog"));
        tree->clearSelection();
        // The last case logged a single line, so the last item at the top level stands for exactly
        // the last line of the log. A new case at the end of the table that logs more may upset
        // this comparison.
        tree->topLevelItem(tree->topLevelItemCount() - 1)->setSelected(true);
        QCOMPARE(pane->copiedText(), window_->callLog().lines().constLast());
        // The clear button has to empty both the stored entries and the tree that shows them, so
        // both are checked.
        find("btnClearCallLog")->click();
        QVERIFY(window_->callLog().entries().isEmpty());
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    void connectedCardsList() {
        // The list beside the server buttons follows the cards that dial in and leave;
        // a server button aimed at a card that is not connected says so.
        CardProcess card;
        // The card is told to dial in before the server's port is open. When the connection comes
        // about is therefore not fixed, which is why the list is polled below for up to 10 s.
        QVERIFY2(card.start({"--address", CardIp(19), "--connect", QStringLiteral("127.0.0.1:%1").arg(Port(19))}),
                 qPrintable(card.error()));
        open();
        pointAtCard(19);
        auto* list = find<QListWidget>("lstConnectedCards");
        // Reads the list anew at each call. QTRY_COMPARE_WITH_TIMEOUT evaluates its expression
        // again and again, so a list of texts taken once would never change.
        const auto shown = [list] {
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
            return items;
        };
        QCOMPARE(list->count(), 0);
        set("lbEditServerPort", QString::number(Port(19)));
        // Opening the server shows no box when it works, so an empty result is the success.
        QVERIFY(ClickAndCollect(find("btnOpenServer")).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringList{CardIp(19)}, 10000);
        // Read once the list shows the card. The notice must be the last line at that moment, so
        // nothing else may be logged between the connection and this check.
        QVERIFY(window_->callLog().lines().constLast().endsWith(QStringLiteral("控制卡127.200.0.19已连接到本机服务")));

        set("lbEditCardIP", CardIp(20));
        // Card 20 never dialled in. The message has to name the card asked for as well as the one
        // that is connected, so a mix-up of the two would show here.
        expectBox(ClickAndCollect(find("btnOpenScreenTCP")), QStringLiteral("Pixavo"),
                  QStringLiteral("软开屏失败！\n控制卡127.200.0.20未连接到本机服务(已连接的控制卡：127.200.0.19)。"),
                  QMessageBox::NoIcon, nullptr);
        set("lbEditCardIP", CardIp(19));
        // The same button, aimed at the connected card, now succeeds: the refusal before it came
        // from the address in the field and left the server working.
        expectBox(ClickAndCollect(find("btnOpenScreenTCP")), QStringLiteral("Pixavo"), QStringLiteral("软开屏成功！"),
                  QMessageBox::NoIcon, nullptr);

        // Ending the process drops its connection. The window has to notice that by itself, since
        // no button is pressed between here and the empty list.
        card.stop();
        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringList(), 10000);
        QVERIFY(window_->callLog().lines().constLast().endsWith(QStringLiteral("控制卡127.200.0.19已断开")));
        QVERIFY(ClickAndCollect(find("btnColseServer")).isEmpty());
        QCOMPARE(list->count(), 0);
    }

    void textsOutsideGbk() {
        // Characters GBK cannot carry reached the card as "?" under "发送成功"; now the
        // click names them and calls nothing.
        open();
        // The first two characters exist in GBK and must not be named. The emoji is a surrogate
        // pair, two QChars in the string, and has to be reported as one character. With the two
        // Hangul syllables that makes three named characters.
        const QString text = QStringLiteral("温度😀한국");
        // One row per text field and way of sending. The caption is the name the message must give
        // the field, down to the piece or the number of the text. The lambdas refer to the local
        // text and run while it still exists.
        const struct {
            const char* button;
            QString caption;
            std::function<void()> fill;
        } cases[] = {
            {"Button15", QStringLiteral("显示信息"), [&] { set("lbeditinfo_gbtcp", text); }},
            {"Button51", QStringLiteral("显示信息"), [&] { set("lbeditinfo_gbtcp", text); }},
            {"Button16", QStringLiteral("显示信息"), [&] { set("lbEditContent", text); }},
            {"Button7", QStringLiteral("语音内容"), [&] { find<QPlainTextEdit>("memosound")->setPlainText(text); }},
            {"btnSendBarContent", QStringLiteral("显示内容"), [&] { set("edtBarContent", text); }},
            {"btnLineUpUDP", QStringLiteral("叫号信息第2段"), [&] { set("linePiece2", text); }},
            {"btnAddText1Udp", QStringLiteral("内码1显示信息"),
             [&] { find<QPlainTextEdit>("memoText1")->setPlainText(text); }},
        };
        for (const auto& c : cases) {
            c.fill();
            // Taken after the field is filled, so that callsFrom() looks at the click alone.
            const qsizetype before = logSize();
            expectBox(ClickAndCollect(find(c.button)), QStringLiteral("Pixavo"),
                      QStringLiteral("“%1”中的字符“😀”“한”“국”不能用GBK表示(控制卡只收GBK文字，它们会变成“?”)，未发送。")
                          .arg(c.caption),
                      QMessageBox::Critical, window_.get());
            QVERIFY2(callsFrom(before).isEmpty(), c.button);
        }
    }

    void areaSizeChecks() {
        // Width and height go out as the card's fields carry them: width / 8 and height in
        // 16 bits each. What they cannot carry is refused; the largest sizes go out as typed.
        CardProcess card;
        QVERIFY2(card.start({"--listen", "--address", CardIp(22)}), qPrintable(card.error()));
        open();
        pointAtCard(22);
        // The limits follow from the 16-bit fields: 65535 x 8 = 524280 is the greatest width and
        // 65535 the greatest height. 524288 is one step of 8 too wide. 199 lies within the range
        // but leaves 7 when divided by 8, so it gets a message of its own.
        const struct {
            const char* width;
            const char* height;
            const char* message;
        } refused[] = {
            {"-8", "64", "“宽”的内容“-8”超出范围 8–524280，未发送。"},
            {"0", "64", "“宽”的内容“0”超出范围 8–524280，未发送。"},
            {"199", "64", "“宽”的内容“199”不是8的倍数(控制卡以8像素为单位接收)，未发送。"},
            {"524288", "64", "“宽”的内容“524288”超出范围 8–524280，未发送。"},
            {"192", "0", "“高”的内容“0”超出范围 1–65535，未发送。"},
            {"192", "70000", "“高”的内容“70000”超出范围 1–65535，未发送。"},
        };
        // The picture is for btnImageGroupTCP, which sends pictures where the other two buttons
        // send text.
        QTemporaryDir dir;
        set("edtPicture1", writePicture(dir, QStringLiteral("shown.bmp"), Qt::black));
        // Button51 sends over a serial line, yet no line is mapped in this test: the size has to
        // be refused before the library is called.
        for (const char* button : {"Button15", "Button51", "btnImageGroupTCP"}) {
            for (const auto& r : refused) {
                set("lbEditAreaWide", QString::fromLatin1(r.width));
                set("lbEditAreaHeight", QString::fromLatin1(r.height));
                const qsizetype before = logSize();
                expectBox(ClickAndCollect(find(button)), QStringLiteral("Pixavo"), QString::fromUtf8(r.message),
                          QMessageBox::Critical, window_.get());
                QVERIFY2(callsFrom(before).isEmpty(), button);
            }
        }
        set("lbEditAreaWide", QStringLiteral("524280"));
        set("lbEditAreaHeight", QStringLiteral("65535"));
        expectBox(ClickAndCollect(find("Button15")), kSystemNotice, QStringLiteral("发送成功"),
                  QMessageBox::Information, nullptr);
        // The card reports the width in pixels again, so 524280 coming back shows that the
        // division by 8 lost nothing. A count of one also rules out a repeated frame.
        QCOMPARE(card.eventsWith({"\"width\":524280", "\"height\":65535"}).size(), 1);
    }

    void imageGroupSizes() {
        // The largest group the window sends reaches the virtual card whole; one larger is
        // refused; a card that does not answer a large group gets a hint at its size.
        CardProcess accepting;
        CardProcess silent;
        // Both cards are started up front. The accepting one gets the largest group and the silent
        // one a middling group later in the test.
        QVERIFY2(accepting.start({"--listen", "--address", CardIp(23)}), qPrintable(accepting.error()));
        QVERIFY2(silent.start({"--listen", "--address", CardIp(24), "--reply", "silent"}), qPrintable(silent.error()));
        open();
        // The card answers a group once it has stored every fragment, which takes it a
        // while for 512: the window waits for that answer here.
        pointAtCard(23, 30000);
        QTemporaryDir dir;
        // Three pictures of different colours fill the three picture fields: field 1 takes p0.bmp,
        // field 3 takes p2.bmp.
        const Qt::GlobalColor colours[3] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            set(qPrintable(QStringLiteral("edtPicture%1").arg(i + 1)),
                writePicture(dir, QStringLiteral("p%1.bmp").arg(i), colours[i], 1024, 910));
        }
        // Three colours mean three bits per pixel. With an area of 1024 x 912 one picture takes
        // 1024 x 912 / 8 x 3 = 350,208 bytes, and three take 1,050,624, which is 2,048 over the
        // limit of 1,048,576. The files are 910 high, so the size counted is that of the area, not
        // of the pictures.
        find<QRadioButton>("rgPixelColor2")->setChecked(true);
        set("lbEditAreaWide", QStringLiteral("1024"));
        set("lbEditAreaHeight", QStringLiteral("912"));
        // The refused group must leave no call in the log, so the place is noted before the click.
        const qsizetype before = logSize();
        expectBox(ClickAndCollect(find("btnImageGroupTCP")), QStringLiteral("Pixavo"),
                  QStringLiteral(
                      "图片组共1050624字节(3幅 1024×912 三基色)，超过一次最多发送的1048576字节(512个分片)，未发送。"
                      "请减小区域尺寸、减少图片或选用较少的颜色。"),
                  QMessageBox::Critical, window_.get());
        QVERIFY(callsFrom(before).isEmpty());

        set("lbEditAreaHeight", QStringLiteral("910"));
        // 1024 x 910 gives 1,048,320 bytes. At 1,048,576 / 512 = 2,048 bytes a fragment, that is
        // 511 full fragments and a shorter one, so all 512 are in use.
        expectBox(ClickAndCollect(find("btnImageGroupTCP")), QStringLiteral("Pixavo"), QStringLiteral("发送成功！"),
                  QMessageBox::NoIcon, nullptr);
        // The state is JSON with a space after each colon, unlike the event lines searched
        // elsewhere in these tests. The patterns below depend on that space.
        const QString state = accepting.state();
        QVERIFY2(state.contains(QStringLiteral("\"fragments_received\": 512")) &&
                     state.contains(QStringLiteral("\"complete\": true")),
                 qPrintable(state.left(2000)));

        // Back from the long wait to 400 ms. The next card never answers, and the test would
        // otherwise sit through the whole of that wait.
        exportOf<decltype(&::SetTimeOut)>("SetTimeOut")(400, 400);
        set("lbEditCardIP", CardIp(24));
        set("lbEditAreaWide", QStringLiteral("512"));
        set("lbEditAreaHeight", QStringLiteral("512"));
        // 512 x 512 / 8 x 3 colours x 3 pictures = 294,912 bytes, and 294,912 / 2,048 = 144
        // fragments. The box carries the usual failure and result first, then the hint with these
        // numbers.
        expectBox(ClickAndCollect(find("btnImageGroupTCP")), QStringLiteral("Pixavo"),
                  QStringLiteral(
                      "发送失败！(返回2：控制卡在超时时间内无应答)\n图片组共294912字节(3幅 512×512 "
                      "三基色)，分成144个分片连续发出，"
                      "控制卡可能来不及接收，或收完后超时才应答；可减小区域尺寸、减少图片或选用较少的颜色后重试。"),
                  QMessageBox::NoIcon, nullptr);
    }

    void textLimits() {
        // Each text is sent up to the most its frame carries; one byte more is refused with
        // the limit named (the library would answer 1, shown as a bare "发送失败").
        CardProcess network;
        CardProcess serial;
        QVERIFY2(network.start({"--listen", "--address", CardIp(25)}), qPrintable(network.error()));
        QVERIFY2(serial.start({"--serial", "--link", "{dir}/tty"}), qPrintable(serial.error()));
        open();
        pointAtCard(25);
        QVERIFY(mapSerial(25, serial));
        // Makes a function that fills the named line edit. It captures the field's name by value,
        // as the parameter is gone when the function runs. The lambda after it does the same for a
        // multi-line field.
        const auto line = [this](const char* field) {
            return [this, field](const QString& text) { set(field, text); };
        };
        const auto memo = [this](const char* field) {
            return [this, field](const QString& text) { find<QPlainTextEdit>(field)->setPlainText(text); };
        };
        // The call text is 1D, the piece, three colour codes and 1C.
        const auto callText = [this](const QString& text) {
            set("linePiece1", text.left(text.size() - 5));
            set("linePiece2", QString());
            set("linePiece3", QString());
        };
        // The type is the index in cmbRSType plus one, so 1 is RS232 and 2 is RS485. Limits can
        // differ between the two, which is why some buttons have a row for each. For the call
        // text, callText() takes off the five bytes of codes: the limit of 246 means 241
        // characters typed, and 247 means 242.
        const struct {
            const char* button;
            int serialType;  // 0 network
            std::function<void(const QString&)> fill;
            int limit;
            QString caption;
            QString what;
            QString sent;
            const CardProcess* card;
        } cases[] = {
            {"Button15", 0, line("lbeditinfo_gbtcp"), 2919, "显示信息", "内码文字一帧", "发送成功", &network},
            {"Button51", 1, line("lbeditinfo_gbtcp"), 2919, "显示信息", "内码文字一帧", "发送成功", &serial},
            {"Button51", 2, line("lbeditinfo_gbtcp"), 2898, "显示信息", "内码文字一帧", "发送成功", &serial},
            {"Button16", 0, line("lbEditContent"), 255, "显示信息", "实时采集的内容", "发送成功", &network},
            {"Button6", 1, line("lbEditContent"), 255, "显示信息", "实时采集的内容", "发送成功", &serial},
            {"Button7", 0, memo("memosound"), 2974, "语音内容", "语音一帧", "发送成功", &network},
            {"Button8", 1, memo("memosound"), 2974, "语音内容", "语音一帧", "发送成功", &serial},
            {"Button8", 2, memo("memosound"), 2988, "语音内容", "语音一帧", "发送成功", &serial},
            {"btnSendBarContent", 1, line("edtBarContent"), 848, "显示内容", "每屏4个汉字时条屏一帧", "发送成功",
             &serial},
            {"btnLineUpUDP", 0, callText, 246, "叫号信息", "叫号信息(含颜色码)一帧", "发送成功", &network},
        };
        for (const auto& c : cases) {
            const QString name =
                QString::fromLatin1(c.button) + QStringLiteral(" line type ") + QString::number(c.serialType);
            // Network rows leave the line type as it was, since their buttons do not send over the
            // serial line.
            if (c.serialType) find<QComboBox>("cmbRSType")->setCurrentIndex(c.serialType - 1);
            // The letter A is one byte in GBK, so the number of characters is the number of bytes.
            c.fill(QString(c.limit, QLatin1Char('A')));
            const int frames = c.card->frameCount();
            const auto boxes = ClickAndCollect(find(c.button));
            QVERIFY2(boxes.size() == 1 && boxes[0].text == c.sent, qPrintable(name));
            // Exactly one more frame shows that the longest text went out in a single frame and
            // that the frame reached the card, whatever the box says.
            QVERIFY2(c.card->frameCount() == frames + 1, qPrintable(name));
            c.fill(QString(c.limit + 1, QLatin1Char('A')));
            const auto refused = ClickAndCollect(find(c.button));
            QVERIFY2(refused.size() == 1 && refused[0].icon == QMessageBox::Critical, qPrintable(name));
            // The message must give the real size, one over the limit, and not just the limit.
            QCOMPARE(refused[0].text, QStringLiteral("“%1”有%2字节(GBK)，%3最多容纳%4字节，未发送。")
                                          .arg(c.caption)
                                          .arg(c.limit + 1)
                                          .arg(c.what)
                                          .arg(c.limit));
            // Still one more than at the start of the row: the refused text added no frame.
            QVERIFY2(c.card->frameCount() == frames + 1, qPrintable(name));
        }
        // The issue's own case: 1,600 Chinese characters.
        find<QComboBox>("cmbRSType")->setCurrentIndex(0);
        set("lbeditinfo_gbtcp", QString(1600, QChar(0x6D4B)));
        expectBox(ClickAndCollect(find("Button15")), QStringLiteral("Pixavo"),
                  QStringLiteral("“显示信息”有3200字节(GBK)，内码文字一帧最多容纳2919字节，未发送。"),
                  QMessageBox::Critical, window_.get());
        // A program's text template: refused when added, sent whole at its limit.
        ClickAndCollect(find("btnAddPageUdp"));
        // A program is built in order: page, area, then content. The texts below go into the area
        // added here.
        ClickAndCollect(find("btnAddArea3216"));
        find<QPlainTextEdit>("memoText1")->setPlainText(QString(2917, QLatin1Char('A')));
        expectBox(ClickAndCollect(find("btnAddText1Udp")), QStringLiteral("Pixavo"),
                  QStringLiteral("“内码1显示信息”有2917字节(GBK)，节目的内码文字最多容纳2916字节，未发送。"),
                  QMessageBox::Critical, window_.get());
        // One byte less is accepted in the same area, so the refusal before it did not spoil the
        // page already begun.
        find<QPlainTextEdit>("memoText1")->setPlainText(QString(2916, QLatin1Char('A')));
        expectBox(ClickAndCollect(find("btnAddText1Udp")), QStringLiteral("提示"), QStringLiteral("内码文字添加成功"),
                  QMessageBox::Information, nullptr);
        expectBox(ClickAndCollect(find("btnSendTemplateUdp")), kSystemNotice, QStringLiteral("发送成功(返回0)"),
                  QMessageBox::Information, window_.get());
    }

    void picturesThatCannotBeRead() {
        // A picture the library cannot read is refused where it is taken, by its field and
        // name; a program can be cleared and built again.
        CardProcess card;
        QVERIFY2(card.start({"--listen", "--address", CardIp(26)}), qPrintable(card.error()));
        open();
        pointAtCard(26);
        QTemporaryDir dir;
        const QString good = writePicture(dir, QStringLiteral("good.bmp"), Qt::black);
        const QString missing = dir.filePath(QStringLiteral("missing.bmp"));
        // The name ends in .bmp but the content is plain text, so this case passes only if the
        // content is looked at and not the suffix.
        const QString text = dir.filePath(QStringLiteral("notes.bmp"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a picture") > 0);
        // Closed here so that the bytes are written out before the window reads the file.
        file.close();
        // One row for each way a path can fail: no such file, not a picture, a folder. In the
        // third row the first picture is good and the second missing. The ending of the message
        // differs between adding to a program and sending a group.
        const struct {
            const char* button;
            QString picture1;
            QString picture2;
            QString message;
        } cases[] = {
            {"btnAddImg", missing, {}, QStringLiteral("图片1：图片“%1”不存在，未添加到节目。").arg(missing)},
            {"btnAddImg", text, {}, QStringLiteral("图片1：“%1”不是BMP或PNG图片，未添加到节目。").arg(text)},
            {"btnAddImg", good, missing, QStringLiteral("图片2：图片“%1”不存在，未添加到节目。").arg(missing)},
            {"btnAddImg", dir.path(), {}, QStringLiteral("图片1：“%1”不是文件，未添加到节目。").arg(dir.path())},
            {"btnImageGroupTCP", missing, {}, QStringLiteral("图片1：图片“%1”不存在，未发送。").arg(missing)},
        };
        // Page and area come first, so that what the clicks below lack is a readable picture and
        // nothing else.
        ClickAndCollect(find("btnAddPageShow"));
        ClickAndCollect(find("btnAddArea"));
        for (const auto& c : cases) {
            set("edtPicture1", c.picture1);
            set("edtPicture2", c.picture2);
            const qsizetype before = logSize();
            expectBox(ClickAndCollect(find(c.button)), QStringLiteral("Pixavo"), c.message, QMessageBox::Critical,
                      window_.get());
            // For the row with one good picture this also shows that the good one was not handed
            // over before the other was refused.
            QVERIFY2(callsFrom(before).isEmpty(), qPrintable(c.message));
        }
        // Nothing bad entered the program: with the picture fixed it goes out.
        set("edtPicture1", good);
        set("edtPicture2", QString());
        // Added to the page and area made before the refusals, which proves that they can still be
        // used.
        ClickAndCollect(find("btnAddImg"));
        expectBox(ClickAndCollect(find("bBtnUDPSend")), kSystemNotice, QStringLiteral("发送成功(返回0)"),
                  QMessageBox::Information, window_.get());
        // "清空节目" empties what was built: its page alone is no program.
        ClickAndCollect(find("btnAddPageShow"));
        // Builds a complete program once more, so that the send refused further down can only be
        // due to the clearing.
        ClickAndCollect(find("btnAddArea"));
        ClickAndCollect(find("btnAddImg"));
        expectBox(ClickAndCollect(find("btnClearProgram")), QStringLiteral("提示"),
                  QStringLiteral("节目已清空：第1页已重新开始，请依次添加区域和素材"), QMessageBox::Information,
                  nullptr);
        // The page that the clearing began again has no area and no content, so sending it has to
        // be refused.
        const auto empty = ClickAndCollect(find("bBtnUDPSend"));
        QVERIFY(empty.size() == 1 && empty[0].text.startsWith(QStringLiteral("未发送：节目不完整")));
    }

    void clockCheckRs485() {
        // The missing callback setter is skipped with a note, not a box before the check.
        CardProcess card;
        QVERIFY2(card.start({"--serial", "--link", "{dir}/tty"}), qPrintable(card.error()));
        open();
        pointAtCard(27);
        QVERIFY(mapSerial(27, card));
        // Counts entries and not lines: the frames shown under a call add lines to the log but no
        // entries of their own.
        const qsizetype before = window_->callLog().entries().size();
        expectBox(ClickAndCollect(find("btnTimeCheckRS485")), kSystemNotice, QStringLiteral("校验成功"),
                  QMessageBox::Information, nullptr);
        const QList<CallLogEntry> entries = window_->callLog().entries().mid(before);
        // The note, the call and the box, in that order. The count is checked first because the
        // lines below index into the list.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].text, QStringLiteral("校验时间【RS485】：动态库未提供SetComCallBack，跳过设置串口回调"));
        QCOMPARE(entries[1].text, QStringLiteral("TimeCheck_Com(\"1\", 1, 27, 9600)"));
        QCOMPARE(entries[1].result, QStringLiteral("返回0：控制卡已确认"));
        QCOMPARE(entries[2].kind, CallLogEntry::Kind::Box);
        // The box alone would not show which way the command went. The card's own event shows that
        // the frame came over the serial line.
        QVERIFY(!card.eventsWith({"\"channel\":\"serial\"", "\"event\":\"frame\""}).isEmpty());
    }

    void busySignAndCloseDuringSend() {
        // A serial send that takes 1.5 s: after 200 ms the busy cursor and the status line
        // say so, clicks wait, and a close asked for meanwhile is carried out afterwards.
        CardProcess card;
        QVERIFY2(card.start({"--serial", "--link", "{dir}/tty", "--reply", "late:1500"}), qPrintable(card.error()));
        PixavoWindow* w = open();
        pointAtCard(28);
        QVERIFY(mapSerial(28, card));
        auto* status = find<QLabel>("lblStatusLine");
        bool busyCursor = false;
        QString statusDuring;
        qsizetype callsDuring = -1;
        // Set before the click because ClickAndCollect() does not return until the send is over.
        // At 700 ms the busy sign has been due for 500 ms and the answer is still about 800 ms
        // away, so there is room on both sides. The lambda writes to locals, which is sound
        // because it runs before that call returns.
        QTimer::singleShot(700, w, [&] {
            busyCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
            statusDuring = status->text();
            const qsizetype before = logSize();
            // Sends real mouse events to the button, as a user would, where click() would trigger
            // it directly and pass by any handling of input.
            QTest::mouseClick(find("Button15"), Qt::LeftButton);
            // The variable starts at -1, so the comparison with 0 below also fails if the timer
            // never ran.
            callsDuring = callsFrom(before).size();
            w->close();
        });
        const auto boxes = ClickAndCollect(find("Button51"));
        QVERIFY(busyCursor);
        QCOMPARE(statusDuring, QStringLiteral("正在发送：SendInternalText_Com，COM28 RS232 9600 …"));
        QCOMPARE(callsDuring, 0);
        // The override cursor has to be gone as well, or the application would look busy for ever.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY2(status->text().startsWith(QStringLiteral("已完成：SendInternalText_Com，COM28 RS232 9600(用时")),
                 qPrintable(status->text()));
        // The send's box, then the close: refused while the library is loaded.
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].text, QStringLiteral("发送成功"));
        QCOMPARE(boxes[1].text, QStringLiteral("动态库已加载，请点击【释放DLL】按钮后再退出！"));
        QVERIFY(w->isVisible());
        // Button2 releases the library, which is what the refused close asked for. After it the
        // close goes through without a box.
        find("Button2")->click();
        QVERIFY(Collect([w] { w->close(); }).isEmpty());
        QVERIFY(!w->isVisible());
    }

    void allTabsFit() {
        // With every tab shown, none hides behind scroll arrows.
        open(qEnvironmentVariable("PIXAVO_LIBRARY"), true);
        auto* tabs = find<QTabWidget>("PageControl1");
        // A fixed count keeps the loop honest: a tab left out would otherwise pass unnoticed.
        // Adding a tab to the window means changing this number.
        QCOMPARE(tabs->count(), 15);
        for (int i = 0; i < tabs->count(); ++i) {
            // tabRect() is in the tab bar's own coordinates, and right() is the last pixel inside
            // the tab, so it must be less than the width of the bar.
            QVERIFY2(tabs->tabBar()->tabRect(i).right() < tabs->tabBar()->width(), qPrintable(tabs->tabText(i)));
        }
    }

    void fileDialogBesidePicture() {
        // "..." opens the file dialog in the folder of the picture already chosen.
        open();
        QTemporaryDir dir;
        set("edtPicture1", writePicture(dir, QStringLiteral("chosen.bmp"), Qt::black));
        set("edtPicture2", QString());
        QString opened;
        // click() blocks while the modal dialog is open, so the dialog has to be read and closed
        // from a timer that fires inside its event loop. Until it appears the cast gives null and
        // the timer tries again 10 ms later.
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->directory().absolutePath();
                // Rejecting ends the blocked click and chooses nothing, so the picture fields stay
                // as set for the second button.
                dialog->reject();
            }
        });
        poll.start();
        // The second field is empty. Its button must still open in the folder of the first
        // picture.
        for (const char* button : {"btnBrowsePicture1", "btnBrowsePicture2"}) {
            // Emptied for each button, so that the folder seen for the first cannot pass for the
            // second.
            opened.clear();
            find(button)->click();
            QCOMPARE(opened, QDir(dir.path()).absolutePath());
        }
    }

    void rememberedFields() {
        // What was typed comes back at the next start; "恢复默认值" forgets it.
        const struct {
            const char* field;
            const char* value;
        } typed[] = {{"lbEditCardIP", "127.200.0.30"}, {"lbEditServerPort", "12130"}, {"lbEditComPort", "30"},
                     {"lbEditComBaudRate", "19200"},   {"lbEditRS485Address", "5"},   {"edtPicture1", "a.bmp"},
                     {"edtPicture3", "c.bmp"},         {"lbEditAreaWide", "256"}};
        PixavoWindow* w = open();
        // The starting values are read from the fresh window and not written down here, so they
        // can be compared after the reset. This has to happen before the fields are changed.
        QHash<QString, QString> defaults;
        for (const auto& t : typed) defaults.insert(QString::fromLatin1(t.field), find<QLineEdit>(t.field)->text());
        for (const auto& t : typed) set(t.field, QString::fromLatin1(t.value));
        find<QComboBox>("cmbRSType")->setCurrentIndex(1);
        find<QRadioButton>("rgPixelColor2")->setChecked(true);
        find<QTabWidget>("PageControl1")->setCurrentIndex(4);
        // The library must be released first, otherwise the close is refused. The close matters
        // because that is when the values are saved.
        find("Button2")->click();
        QVERIFY(Collect([w] { w->close(); }).isEmpty());

        // A new window, so w must be taken again. What it shows can only come from the stored
        // values.
        w = open();
        for (const auto& t : typed) QCOMPARE(find<QLineEdit>(t.field)->text(), QString::fromLatin1(t.value));
        QCOMPARE(find<QComboBox>("cmbRSType")->currentText(), QStringLiteral("RS485"));
        QVERIFY(find<QRadioButton>("rgPixelColor2")->isChecked());
        QCOMPARE(find<QTabWidget>("PageControl1")->currentIndex(), 4);

        // Resetting must act on the fields at once, in the open window, and also on the stored
        // values, which the last part of the test checks.
        w->findChild<QAction*>(QStringLiteral("actResetFields"))->trigger();
        for (const auto& t : typed)
            QCOMPARE(find<QLineEdit>(t.field)->text(), defaults.value(QString::fromLatin1(t.field)));
        QCOMPARE(find<QComboBox>("cmbRSType")->currentText(), QStringLiteral("RS232"));
        QVERIFY(find<QRadioButton>("rgPixelColor0")->isChecked());
        QCOMPARE(find<QTabWidget>("PageControl1")->currentIndex(), 1);
        window_.reset();  // gone without a close: nothing saved
        open();
        // The window before this one was destroyed without saving, so the starting value can
        // appear here only if the reset itself erased what was stored.
        QCOMPARE(find<QLineEdit>("lbEditCardIP")->text(), QStringLiteral("192.168.0.231"));
    }

    void previewMatchesTheCardsPanel() {
        // After each send the preview's picture is the virtual card's panel picture for the
        // same frames, pixel for pixel: texts, values, brightness, image groups, a program,
        // bar screens; in single and full colour, over the network and a serial line.
        QTemporaryDir dir;
        const QString picture = writePicture(dir, QStringLiteral("half.bmp"), Qt::yellow, 96, 64);
        // Builds a program of one page, one area and one picture, in the order the window asks
        // for. It runs just before the step that sends it.
        const auto program = [this, picture] {
            set("edtPicture1", picture);
            for (const char* b : {"btnAddPageShow", "btnAddArea", "btnAddImg"}) ClickAndCollect(find(b));
        };
        const auto nothing = [] {};
        // The function runs first and the button is clicked after it. Window and card live through
        // all steps of a configuration, so a step builds on what the earlier ones left.
        struct Step {
            const char* button;
            std::function<void()> before;
        };
        // One colour number serves three places: the card's option through colourNames, the radio
        // button's name and the preview's mode. They must agree, or card and preview would draw
        // the same frames differently.
        const struct {
            const char* name;
            int card;
            QStringList line;  // the card's line options
            int colour;        // the window's pixel colour and the card's
            QList<Step> steps;
        } configs[] = {
            {"network, single colour",
             30,
             {"--listen", "--address", CardIp(30)},
             0,
             {{"Button15", nothing},
              {"Button16", nothing},
              {"btnBright", nothing},
              {"btnImageGroupTCP", nothing},
              {"bBtnUDPSend", program},
              {"btnPlayPageUDP", nothing}}},
            {"network, full colour",
             31,
             {"--listen", "--address", CardIp(31)},
             2,
             {{"bBtnUDPSend", program}, {"Button15", nothing}}},
            {"serial line",
             32,
             {"--serial", "--link", "{dir}/tty"},
             1,
             {{"btnSendBarContent", nothing}, {"Button51", nothing}, {"Button6", nothing}}},
        };
        const char* colourNames[3] = {"single", "double", "full"};
        for (const auto& config : configs) {
            CardProcess card;
            QStringList args = config.line;
            // The scale of 1 gives one pixel of the picture for each point of the panel, so the
            // file is 192 x 64 like the preview. The {dir} in the path is the folder that
            // card.dir() names when the file is read back.
            args << "--panel"
                 << "192x64"
                 << "--colour" << colourNames[config.colour] << "--panel-scale"
                 << "1"
                 << "--panel-png"
                 << "{dir}/panel.png";
            QVERIFY2(card.start(args), qPrintable(card.error()));
            open();
            pointAtCard(config.card);
            QVERIFY(mapSerial(config.card, card));
            find<QRadioButton>(qPrintable(QStringLiteral("rgPixelColor%1").arg(config.colour)))->setChecked(true);
            // Checks that the preview followed the radio button before any picture is compared.
            QCOMPARE(window_->preview().colourMode(), config.colour);
            for (const Step& step : config.steps) {
                step.before();
                const auto boxes = ClickAndCollect(find(step.button));
                const QString name =
                    QStringLiteral("%1, %2").arg(QString::fromLatin1(config.name), QString::fromLatin1(step.button));
                // The texts for success differ from button to button, so the check is for a single
                // box without the word for failure.
                QVERIFY2(boxes.size() == 1 && !boxes[0].text.contains(QStringLiteral("失败")), qPrintable(name));
                // Both pictures are brought to one format, since a difference in format or alpha
                // could make equal colours compare as unequal.
                const QImage cards =
                    QImage(card.dir() + QStringLiteral("/panel.png")).convertToFormat(QImage::Format_RGB32);
                const QImage previews = window_->preview().picture(1).convertToFormat(QImage::Format_RGB32);
                // Checked on its own, so that a wrong size is reported as such and not as a
                // difference in pixels.
                QCOMPARE(previews.size(), QSize(192, 64));
                QVERIFY2(cards == previews, qPrintable(name));
            }
            // Something was drawn: a dark panel has one colour.
            const QImage last = window_->preview().picture(1).convertToFormat(QImage::Format_RGB32);
            // Two blank pictures would also have matched in the comparison above. More than one
            // colour in the last picture shows that the match was about something drawn.
            QSet<QRgb> colours;
            for (int y = 0; y < last.height(); ++y) {
                for (int x = 0; x < last.width(); ++x) colours.insert(last.pixel(x, y));
            }
            QVERIFY2(colours.size() > 1, config.name);
        }
    }
};

QTEST_MAIN(PixavoToolTest)
#include "pixavo_tool_tests.moc"
