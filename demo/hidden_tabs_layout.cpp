// The tabs that belong to the window but are not shown; their controls are complete so
// the window definition is, and their buttons keep their actions.
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "layout_helpers.h"
#include "pixavo_window.h"

namespace {

// The order is fixed by BuildCallText, which uses the selected index to pick the colour byte: 0 is
// 红, 1 is 绿, 2 is 黄. Reordering the names here alone would send the wrong colours.
const QStringList kColours = {QStringLiteral("红"), QStringLiteral("绿"), QStringLiteral("黄")};
// "是" has to stay first, since onLineUp treats index 0 as flashing.
const QStringList kYesNo = {QStringLiteral("是"), QStringLiteral("否")};

}  // namespace

// Builds two groups side by side with the same three-piece editor, one for network sending and one
// for RS485. The page is created without a parent, so the caller has to give it one; the controls
// then live and die with the page.
QWidget* PixavoWindow::buildLineUpTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    // Together the three defaults read "请A0153号到10号窗口", one call split so that each part can have
    // its own colour.
    const QString pieces[3] = {QStringLiteral("请"), QStringLiteral("A0153"), QStringLiteral("号到10号窗口")};
    // Fills the caller's CallPieces with the new controls, which the click handlers read later. It
    // captures by reference and is used only while this function runs. With firstRow 3 it occupies
    // rows 3 to 5, which is why the send buttons sit in row 6.
    auto addPieces = [&](QGridLayout* g, int firstRow, const QString& prefix, CallPieces& out) {
        for (int i = 0; i < 3; ++i) {
            out.text[i] = new QLineEdit(pieces[i]);
            // The prefix keeps object names distinct between the groups, for example linePiece1
            // and rs485Piece1.
            out.text[i]->setObjectName(QStringLiteral("%1Piece%2").arg(prefix).arg(i + 1));
            g->addWidget(out.text[i], firstRow + i, 0, 1, 2);
            out.colour[i] = new QComboBox;
            out.colour[i]->setObjectName(QStringLiteral("%1Colour%2").arg(prefix).arg(i + 1));
            out.colour[i]->addItems(kColours);
            // Row i starts on colour i, so the defaults are 红, 绿, 黄 from top to bottom.
            out.colour[i]->setCurrentIndex(i);
            g->addWidget(out.colour[i], firstRow + i, 2);
        }
    };

    QGroupBox* net = Group(QStringLiteral("(TCP/UDP通讯)"));
    auto* g = TightGrid(net);
    lineWindowNo_ = AddLabeledEdit(g, 0, 0, QStringLiteral("edtLineWindowNo"), QStringLiteral("窗口号："), QStringLiteral("1"));
    lineStayTime_ = AddLabeledEdit(g, 1, 0, QStringLiteral("edtLineStayTime"), QStringLiteral("停留时间："), QStringLiteral("1"));
    // Starts at index 1, "否", which onLineUp sends as 0; the RS485 counterpart below starts on
    // "是".
    lineFlash_ = AddLabeledCombo(g, 2, 0, QStringLiteral("cmbLineFlash"), QStringLiteral("信息闪烁："), kYesNo, 1);
    addPieces(g, 3, QStringLiteral("line"), linePieces_);
    // The TCP button is made with serverButton and sends mode 2, while the UDP button is an
    // ordinary one and sends mode 1.
    g->addWidget(serverButton(QStringLiteral("btnLineUpTCP"), QStringLiteral("发送叫号信息【TCP】"), [this] { onLineUp(2); }), 6, 0);
    g->addWidget(button(QStringLiteral("btnLineUpUDP"), QStringLiteral("发送叫号信息【UDP】"), [this] { onLineUp(1); }), 6, 1);
    row->addWidget(net);

    QGroupBox* rs485 = Group(QStringLiteral("(RS485通讯)"));
    auto* r = TightGrid(rs485);
    rs485WindowAddress_ = AddLabeledEdit(r, 0, 0, QStringLiteral("edtRs485WindowAddress"), QStringLiteral("窗口地址："), QStringLiteral("1"));
    rs485Loops_ = AddLabeledEdit(r, 1, 0, QStringLiteral("edtRs485Loops"), QStringLiteral("循环次数："), QStringLiteral("2"));
    rs485AreaLength_ = AddLabeledEdit(r, 2, 0, QStringLiteral("edtRs485AreaLength"), QStringLiteral("区域长度："), QStringLiteral("16"));
    rs485StayTime_ = AddLabeledEdit(r, 0, 2, QStringLiteral("edtRs485StayTime"), QStringLiteral("停留时间："), QStringLiteral("1"));
    rs485Flash_ = AddLabeledCombo(r, 1, 2, QStringLiteral("cmbRs485Flash"), QStringLiteral("信息闪烁："), kYesNo, 0);
    rs485Mode_ = AddLabeledCombo(r, 2, 2, QStringLiteral("cmbRs485Mode"), QStringLiteral("显示方式："), Effects(), 0);
    addPieces(r, 3, QStringLiteral("rs485"), rs485Pieces_);
    r->addWidget(button(QStringLiteral("btnLineUpRS485"), QStringLiteral("发送叫号信息"), [this] { onLineUpRs485(); }), 6, 0);
    row->addWidget(rs485);
    return page;
}

// The groups for UDP, TCP and text export drive the same handlers with different arguments. They
// also share the two memos created in the UDP group and add to the same page number, so a page,
// area or text added from one group is not separate from the others.
QWidget* PixavoWindow::buildAreasTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    // Each list supplies p[0] to p[6] of onAddInternalText and must keep all seven entries. The
    // UDP and TCP sets for the first text differ in the first three values only: 5, 5, 1 against
    // 3, 1, 0.
    const std::vector<int> text1Udp = {5, 5, 1, 3, 2, 3, 1};
    const std::vector<int> text1Tcp = {3, 1, 0, 3, 2, 3, 1};
    const std::vector<int> text2 = {1, 1, 0, 3, 2, 3, 1};

    QGroupBox* udp = Group(QStringLiteral("模板+内码文字(UDP)"));
    auto* u = TightGrid(udp);
    templateText1_ = AddLabeledMemo(u, 0, 0, QStringLiteral("memoText1"), QStringLiteral("内码1显示信息："),
                                    QStringLiteral("实时采集动态库DEMO"));
    templateText2_ = AddLabeledMemo(u, 1, 0, QStringLiteral("memoText2"), QStringLiteral("内码2显示信息："),
                                    QStringLiteral("实时采集动态库DEMO"));
    u->addWidget(button(QStringLiteral("btnAddPageUdp"), QStringLiteral("添加显示页"), [this] { onAddPage(); }), 2, 0);
    u->addWidget(button(QStringLiteral("btnAddArea3216"), QStringLiteral("添加区域(32*16)"), [this] { onAddArea(0, 0, 256, 128); }), 2, 1);
    // The list is captured by value because the local is gone by the time the button is clicked.
    // The memo pointer is a member and is read through this at the click.
    u->addWidget(button(QStringLiteral("btnAddText1Udp"), QStringLiteral("添加内码1(2)"),
                        [this, text1Udp] { onAddInternalText(templateText1_, 456, text1Udp); }), 3, 0);
    u->addWidget(button(QStringLiteral("btnAddDate"), QStringLiteral("添加日期"), [this] { onAddDateTime(); }), 3, 1);
    u->addWidget(button(QStringLiteral("btnSendTemplateUdp"), QStringLiteral("发送模板"), [this] { onSendTemplate(1); }), 4, 0);
    // Kept in a local because the button is needed again below, after it has been placed in the
    // grid.
    QPushButton* area3232 = button(QStringLiteral("btnAddArea3232Udp"), QStringLiteral("添加区域(32*32)"),
                                   [this] { onAddArea(32, 0, 32, 32); });
    // The second text uses 789 and the first 456, so the two materials on the page carry different
    // uids.
    QPushButton* text2Udp = button(QStringLiteral("btnAddText2Udp"), QStringLiteral("添加内码2(3)"),
                                   [this, text2] { onAddInternalText(templateText2_, 789, text2); });
    u->addWidget(area3232, 4, 1);
    u->addWidget(text2Udp, 5, 0);
    keepOutOfReach(area3232);
    keepOutOfReach(text2Udp);
    row->addWidget(udp);

    QGroupBox* tcp = Group(QStringLiteral("模板+内码文字(TCP)"));
    auto* t = new QVBoxLayout(tcp);
    t->addWidget(button(QStringLiteral("btnAddPageTcp"), QStringLiteral("添加显示页"), [this] { onAddPage(); }));
    // The two area buttons describe neighbouring squares: this one covers x 0 to 31, the next
    // starts at x = 32 and covers 32 to 63, so they do not overlap.
    t->addWidget(button(QStringLiteral("btnAddAreaTcp1"), QStringLiteral("添加区域(32*32)"), [this] { onAddArea(0, 0, 32, 32); }));
    t->addWidget(button(QStringLiteral("btnAddAreaTcp2"), QStringLiteral("添加区域(32*32)"), [this] { onAddArea(32, 0, 32, 32); }));
    t->addWidget(button(QStringLiteral("btnAddText1Tcp"), QStringLiteral("添加内码1(2)"),
                        [this, text1Tcp] { onAddInternalText(templateText1_, 456, text1Tcp); }));
    t->addWidget(button(QStringLiteral("btnAddText2Tcp"), QStringLiteral("添加内码2(3)"),
                        [this, text2] { onAddInternalText(templateText2_, 789, text2); }));
    // Mode 2 goes with the TCP template button, as with the call text, and it is likewise made by
    // serverButton.
    t->addWidget(serverButton(QStringLiteral("btnTemplateTCP"), QStringLiteral("发送模板"), [this] { onSendTemplate(2); }));
    row->addWidget(tcp);

    QGroupBox* txt = Group(QStringLiteral("导出模板+内码文字(TXT)"));
    auto* x = TightGrid(txt);
    exportPath_ = AddLabeledEdit(x, 0, 0, QStringLiteral("edtExportPath"), QStringLiteral("导出路径："), QStringLiteral("D:\\abc.txt"));
    x->addWidget(button(QStringLiteral("btnAddPageTxt"), QStringLiteral("添加显示页"), [this] { onAddPage(); }), 1, 0);
    x->addWidget(button(QStringLiteral("btnAddAreaTxt"), QStringLiteral("添加区域(32*32)"), [this] { onAddArea(0, 0, 32, 32); }), 1, 1);
    // The export group has no memo of its own: it takes the text of the first memo in the UDP
    // group with the TCP parameter set.
    x->addWidget(button(QStringLiteral("btnAddText1Txt"), QStringLiteral("添加内码1(2)"),
                        [this, text1Tcp] { onAddInternalText(templateText1_, 456, text1Tcp); }), 2, 0);
    // Held in a member because onExportPackage switches the button's enabled state after the
    // library has answered.
    exportButton_ = button(QStringLiteral("btnExportPackage"), QStringLiteral("导出数据包"), [this] { onExportPackage(); });
    x->addWidget(exportButton_, 2, 1);
    row->addWidget(txt);
    // Passes the group box as a whole rather than its buttons one by one.
    keepOutOfReach(txt);
    return page;
}

QWidget* PixavoWindow::buildClockTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->addWidget(button(QStringLiteral("btnTimeCheckUDP"), QStringLiteral("校验时间【UDP】"), [this] { onTimeCheckUdp(); }));
    QPushButton* rs485 = button(QStringLiteral("btnTimeCheckRS485"), QStringLiteral("校验时间【RS485】"),
                                [this] { onTimeCheckRs485(); });
    row->addWidget(rs485);
    keepOutOfReach(rs485);
    // The stretch takes the spare width, which keeps the two buttons together on the left.
    row->addStretch(1);
    return page;
}

QWidget* PixavoWindow::buildCountUpTab() {
    auto* page = new QWidget;
    auto* g = TightGrid(page);
    // This tab has its own address field; onCountUp reads it instead of the card address used by
    // the other network handlers.
    ledIp_ = AddLabeledEdit(g, 0, 0, QStringLiteral("edtLedIp"), QStringLiteral("LED IP："), QStringLiteral("192.168.0.143"));
    countUid_ = AddLabeledEdit(g, 1, 0, QStringLiteral("edtCountUid"), QStringLiteral("UID："), QStringLiteral("61"));
    countTime_ = new QTimeEdit;
    countTime_->setObjectName(QStringLiteral("dtpCountTime"));
    // Shows the seconds, which onCountUp sends as well. The format affects the display only; the
    // handler formats the value itself.
    countTime_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    AddNote(g, 2, 0, QStringLiteral("时刻："));
    g->addWidget(countTime_, 2, 1);
    countDate_ = new QCalendarWidget;
    countDate_->setObjectName(QStringLiteral("calCountDate"));
    // Spans rows 0 to 3 in column 2, next to the address, uid, time and button rows.
    g->addWidget(countDate_, 0, 2, 4, 1);
    g->addWidget(button(QStringLiteral("btnCountUp"), QStringLiteral("发送倒计时"), [this] { onCountUp(); }), 3, 1);
    return page;
}

QWidget* PixavoWindow::buildCountDownTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    QGroupBox* group = Group(QStringLiteral("UDP通讯(外部控制)"));
    auto* column = new QVBoxLayout(group);
    column->addWidget(button(QStringLiteral("btnExternalControl"), QStringLiteral("发送"), [this] { onExternalControl(); }));
    // Top alignment keeps the group at its natural height instead of letting it fill the tab.
    row->addWidget(group, 0, Qt::AlignTop);
    row->addStretch(1);
    return page;
}

// The kind given to each group ties three things together: the object names, the request sent by
// onReadParameter, and the case there that fills the fields. A new group needs a kind of its own
// and a matching case.
QWidget* PixavoWindow::buildParametersTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // Counts the groups placed so far and fills the grid two to a row: slot 2 lands in row 1,
    // column 0, and the ninth group, slot 8, in row 4, column 0.
    int slot = 0;
    // One group per parameter: its "读参数" button and its result fields.
    auto group = [&](const QString& title, int kind, std::vector<QLineEdit**> fields, QStringList captions = {}) {
        QGroupBox* box = Group(title);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(4, 2, 4, 2);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Captions may be fewer than the fields or absent; fields beyond the list get no
            // label.
            if (i < static_cast<std::size_t>(captions.size())) row->addWidget(new QLabel(captions[static_cast<int>(i)]));
            // Each new edit is stored through the pointer in fields, so the member it points to is
            // set before the read button can be clicked.
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("edtParameter%1_%2").arg(kind).arg(i));
            // Groups with more than two fields, here the internal code, get narrow boxes; one or
            // two fields may grow to 120 pixels.
            edit->setMaximumWidth(fields.size() > 2 ? 32 : 120);
            *fields[i] = edit;
            row->addWidget(edit);
        }
        // The kind is captured by value because the parameter is gone by the time of the click.
        row->addWidget(button(QStringLiteral("btnReadParameter%1").arg(kind), QStringLiteral("读参数"),
                              [this, kind] { onReadParameter(kind); }));
        grid->addWidget(box, slot / 2, slot % 2);
        ++slot;
    };
    // Collects the addresses of the array elements in order, so the first number of a reply
    // appears in the leftmost field. onReadParameter writes to up to eight of them, so all eight
    // must have been created here.
    std::vector<QLineEdit**> inner;
    for (auto& f : innerCode_) inner.push_back(&f);
    group(QStringLiteral("显示屏内部码"), 1, inner);
    group(QStringLiteral("显示屏颜色"), 3, {&screenColour_});
    group(QStringLiteral("显示屏软件版本"), 4, {&softwareVersion_});
    group(QStringLiteral("显示屏尺寸"), 2, {&screenWidth_, &screenHeight_}, {QStringLiteral("宽："), QStringLiteral("高：")});
    group(QStringLiteral("显示屏播放状态"), 5, {&playState_});
    // onReadParameter never writes to the fields of kinds 6 and 7, so locals are enough to receive
    // the pointers. The edits themselves belong to their group boxes and outlive this function.
    QLineEdit* programState = nullptr;
    QLineEdit* materialState = nullptr;
    group(QStringLiteral("显示屏节目单存在状态"), 6, {&programState});
    group(QStringLiteral("显示屏素材存在状态"), 7, {&materialState});
    group(QStringLiteral("外部FLASH坏块数"), 8, {&flashBadBlocks_});
    group(QStringLiteral("LED光强度"), 10, {&lightIntensity_});
    return page;
}
