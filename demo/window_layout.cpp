// The window's frame, the settings strip and the visible tabs.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "elided_label.h"
#include "layout_helpers.h"
#include "pixavo_window.h"

// The button is returned without a parent and gets one when it is added to a layout that belongs
// to a widget. The caller must therefore place it, or nothing will delete it.
QPushButton* PixavoWindow::button(const QString& name, const QString& caption, std::function<void()> handler) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // In a dialog, Enter typed in a field can click an auto-default button; with this off it does
    // not start a send by accident.
    b->setAutoDefault(false);
    // Naming this window as the receiver drops the connection when the window is destroyed. The
    // lambda owns the moved handler and takes no argument, so the checked flag of clicked is
    // ignored.
    connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
    return b;
}

// Makes an ordinary button that starts disabled and is recorded in serverButtons_, so the group
// can be switched together. The list does not own its buttons; one deleted early would leave a
// dangling pointer there.
QPushButton* PixavoWindow::serverButton(const QString& name, const QString& caption, std::function<void()> handler) {
    QPushButton* b = button(name, caption, std::move(handler));
    // Disabling the button itself keeps it off even when mainPanel_ is enabled later, because Qt
    // does not re-enable a child that was disabled explicitly.
    b->setEnabled(false);
    serverButtons_.push_back(b);
    return b;
}

// Parks a control under unreachable_, unless allTabs_ is set, when it stays where it was placed. A
// parked control still exists, so member pointers to it remain valid while unreachable_ lives.
// unreachable_ must already hold a widget: a null parent would leave the control as a top-level
// widget with no owner.
void PixavoWindow::keepOutOfReach(QWidget* widget) {
    // Reparenting takes it out of its layout as well.
    if (!allTabs_) widget->setParent(unreachable_.get());
}

// Run this once, with allTabs_ and unreachable_ already set. A second run would append the server
// buttons and colour radios to their lists again, and a widget can have only one layout.
void PixavoWindow::buildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopStrip());

    mainPanel_ = new QWidget;
    mainPanel_->setObjectName(QStringLiteral("pnMain"));
    // Qt disables children along with their parent, so everything below the top strip starts out
    // unusable. The load button still works because it sits outside this panel.
    mainPanel_->setEnabled(false);
    auto* main = new QVBoxLayout(mainPanel_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(buildSettingsStrip());

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    // The initializer runs the builders in list order, and that order also fixes the tab indexes,
    // from 0 for the first entry to 7 for the last.
    const std::pair<QWidget*, QString> visible[] = {
        {buildCollectedTab(), QStringLiteral("实时采集")},   {buildInternalTextTab(), QStringLiteral("内码文字")},
        {buildPlayPageTab(), QStringLiteral("点播显示页")},  {buildVoiceTab(), QStringLiteral("语音播放")},
        {buildImageGroupTab(), QStringLiteral("图片组")},     {buildBrightnessTab(), QStringLiteral("亮度控制")},
        {buildScreenTab(), QStringLiteral("软开/关屏")},      {buildBarScreenTab(), QStringLiteral("条屏内容显示")},
    };
    for (const auto& [page, caption] : visible) tabs_->addTab(page, caption);
    // Part of the window, but their tabs are not shown, so their controls cannot be reached.
    const std::pair<QWidget*, QString> hidden[] = {
        {buildLineUpTab(), QStringLiteral("排队叫号")},   {buildAreasTab(), QStringLiteral("划分区域")},
        {buildClockTab(), QStringLiteral("时钟校验")},    {buildCountUpTab(), QStringLiteral("正计时")},
        {buildCountDownTab(), QStringLiteral("倒计时")},  {buildParametersTab(), QStringLiteral("显示屏参数")},
    };
    for (const auto& [page, caption] : hidden) {
        page->setObjectName(QStringLiteral("tab") + caption);
        // The page is built in both modes, so its controls exist either way; only the place where
        // it hangs differs.
        if (allTabs_) {
            tabs_->addTab(page, caption);
        } else {
            keepOutOfReach(page);
        }
    }
    // Unlike the pages above, this one is not built at all when allTabs_ is off, so its controls
    // must not be relied on then. When built it follows 8 visible and 6 extra pages, at index 14.
    if (allTabs_) tabs_->addTab(buildCallingServiceTab(), QStringLiteral("叫号服务"));
    // Index 1 is the second visible page, 内码文字. The extra tabs are appended after the visible
    // ones, so this index means the same page in both modes.
    tabs_->setCurrentIndex(1);
    main->addWidget(tabs_, 1);
    layout->addWidget(mainPanel_, 1);
}

QWidget* PixavoWindow::buildTopStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("Panel1"));
    // Of the 52 pixels, the margins take 8 above and 8 below, which leaves 36 for buttons at least
    // 30 high.
    strip->setFixedHeight(52);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 8, 12, 8);
    loadButton_ = button(QStringLiteral("Button1"), QStringLiteral("加载DLL"), [this] { onLoad(); });
    releaseButton_ = button(QStringLiteral("Button2"), QStringLiteral("释放DLL"), [this] { onRelease(); });
    releaseButton_->setEnabled(false);
    for (QPushButton* b : {loadButton_, releaseButton_}) b->setMinimumSize(90, 30);
    libraryStatus_ = new ElidedLabel;
    libraryStatus_->setObjectName(QStringLiteral("lblLibraryStatus"));
    row->addWidget(loadButton_);
    row->addWidget(releaseButton_);
    row->addSpacing(16);
    row->addWidget(libraryStatus_, 1);
    return strip;
}

// The strip sits above the tab widget, so its settings stay in view whichever tab is open. Its
// three groups share the width in the ratio 5:2:3.
QWidget* PixavoWindow::buildSettingsStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("Panel4"));
    strip->setFixedHeight(144);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 6, 2);

    QGroupBox* card = Group(QStringLiteral("控制卡信息"));
    auto* cardGrid = TightGrid(card);
    cardIp_ = AddLabeledEdit(cardGrid, 0, 0, QStringLiteral("lbEditCardIP"), QStringLiteral("控制卡IP： "),
                             QStringLiteral("192.168.0.231"));
    uid_ = AddLabeledEdit(cardGrid, 1, 0, QStringLiteral("lbEditUID"), QStringLiteral("素材UID："), QStringLiteral("1"));
    QGroupBox* colours = Group(QStringLiteral("控制卡像素颜色"));
    colours->setObjectName(QStringLiteral("rgPixelColor"));
    auto* colourRow = new QHBoxLayout(colours);
    colourRow->setContentsMargins(6, 2, 6, 2);
    for (const QString& caption : {QStringLiteral("单基色"), QStringLiteral("双基色"), QStringLiteral("三基色")}) {
        auto* radio = new QRadioButton(caption);
        // The list size is read before push_back, so the suffix is the radio's position in the
        // list: rgPixelColor0, rgPixelColor1, rgPixelColor2.
        radio->setObjectName(QStringLiteral("rgPixelColor%1").arg(pixelColours_.size()));
        colourRow->addWidget(radio);
        pixelColours_.push_back(radio);
    }
    // Sibling radio buttons exclude one another, but none starts checked, so the first is chosen
    // here. This must follow the loop, as front() needs a non-empty list.
    pixelColours_.front()->setChecked(true);
    cardGrid->addWidget(colours, 2, 0, 1, 2);
    QGroupBox* size = Group(QStringLiteral("区域尺寸"));
    auto* sizeGrid = TightGrid(size);
    areaWidth_ = AddLabeledEdit(sizeGrid, 0, 0, QStringLiteral("lbEditAreaWide"), QStringLiteral("宽："), QStringLiteral("192"));
    areaHeight_ = AddLabeledEdit(sizeGrid, 1, 0, QStringLiteral("lbEditAreaHeight"), QStringLiteral("高："), QStringLiteral("64"));
    cardGrid->addWidget(size, 0, 2, 3, 1);
    row->addWidget(card, 5);

    QGroupBox* tcp = Group(QStringLiteral("TCP通讯"));
    auto* tcpGrid = TightGrid(tcp);
    serverPort_ = AddLabeledEdit(tcpGrid, 0, 0, QStringLiteral("lbEditServerPort"), QStringLiteral("本地端口：  "),
                                 QStringLiteral("8900"));
    openServer_ = button(QStringLiteral("btnOpenServer"), QStringLiteral("打开服务"), [this] { onOpenServer(); });
    closeServer_ = button(QStringLiteral("btnColseServer"), QStringLiteral("关闭服务"), [this] { onCloseServer(); });
    closeServer_->setEnabled(false);
    tcpGrid->addWidget(openServer_, 1, 0, 1, 2);
    tcpGrid->addWidget(closeServer_, 2, 0, 1, 2);
    row->addWidget(tcp, 2);

    QGroupBox* com = Group(QStringLiteral("COM通讯"));
    auto* comGrid = TightGrid(com);
    serialTypeBox_ = AddLabeledCombo(comGrid, 0, 0, QStringLiteral("cmbRSType"), QStringLiteral("通讯种类："),
                                     {QStringLiteral("RS232"), QStringLiteral("RS485")}, 0);
    comPort_ = AddLabeledEdit(comGrid, 1, 0, QStringLiteral("lbEditComPort"), QStringLiteral("串口号：  "), QStringLiteral("1"));
    baudRate_ = AddLabeledEdit(comGrid, 2, 0, QStringLiteral("lbEditComBaudRate"), QStringLiteral("波特率：  "),
                               QStringLiteral("9600"));
    rs485Address_ = AddLabeledEdit(comGrid, 3, 0, QStringLiteral("lbEditRS485Address"), QStringLiteral("地址(RS485)："),
                                   QStringLiteral("1"));
    row->addWidget(com, 3);
    return strip;
}

namespace {

// A tab page: fields above, buttons in a row below them.
struct TabPage {
    // Members are initialised in declaration order, and column needs page to exist first. The
    // struct has no destructor to free the page: done() hands it to the caller, who must give it a
    // parent.
    QWidget* page = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(page);
    QGridLayout* fields = nullptr;
    QHBoxLayout* buttons = new QHBoxLayout;

    TabPage() {
        auto* holder = new QWidget;
        fields = TightGrid(holder);
        column->addWidget(holder);
        column->addLayout(buttons);
        // The stretch pushes fields and buttons to the top. Whatever a builder adds to column
        // afterwards lands below it, at the bottom of the page.
        column->addStretch(1);
    }
    void add(QPushButton* b) { buttons->addWidget(b); }
    QWidget* done() {
        buttons->addStretch(1);
        // columnCount() is the index just past the last column, so an unused column takes the
        // spare width. With labels in column 0 and editors in column 1 the count is 2, and column
        // 2 stretches. Add the fields before calling done(), or the count will be too low.
        fields->setColumnStretch(fields->columnCount(), 1);
        return page;
    }
};

}  // namespace

QWidget* PixavoWindow::buildCollectedTab() {
    TabPage tab;
    typeNo_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("lbEditTypeNo"), QStringLiteral("种类编号： "), QStringLiteral("41"));
    content_ = AddLabeledEdit(tab.fields, 1, 0, QStringLiteral("lbEditContent"), QStringLiteral("显示信息： "), QStringLiteral("2015"));
    // Only the TCP button joins serverButtons_; the UDP and COM buttons do not depend on that
    // group being enabled. The text, play-page and voice tabs follow the same split.
    tab.add(serverButton(QStringLiteral("btnCollectionDataTCP"), QStringLiteral("发送实时采集【TCP】"),
                         [this] { onCollectionDataTcp(); }));
    tab.add(button(QStringLiteral("Button16"), QStringLiteral("发送实时采集【UDP】"), [this] { onCollectionDataUdp(); }));
    tab.add(button(QStringLiteral("Button6"), QStringLiteral("发送实时采集【COM】"), [this] { onCollectionDataCom(); }));
    return tab.done();
}

QWidget* PixavoWindow::buildInternalTextTab() {
    TabPage tab;
    internalText_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("lbeditinfo_gbtcp"), QStringLiteral("显示信息： "),
                                   QStringLiteral("实时采集动态库DEMO"));
    internalText_->setMinimumWidth(360);
    tab.add(serverButton(QStringLiteral("btnInternalTextTCP"), QStringLiteral("发送内码文字【TCP】"),
                         [this] { onInternalTextTcp(); }));
    tab.add(button(QStringLiteral("Button15"), QStringLiteral("发送内码文字【UDP】"), [this] { onInternalTextUdp(); }));
    tab.add(button(QStringLiteral("Button51"), QStringLiteral("发送内码文字【COM】"), [this] { onInternalTextCom(); }));
    QGroupBox* batch = Group(QStringLiteral("批量发送"));
    auto* batchRow = new QHBoxLayout(batch);
    batchRow->addWidget(button(QStringLiteral("btnBatchInternalText"), QStringLiteral("批量发送内码文字"),
                               [this] { onBatchInternalText(); }));
    tab.column->addWidget(batch);
    // The box is placed first and parked second, so with allTabs_ set this call does nothing and
    // the box stays on the page.
    keepOutOfReach(batch);
    return tab.done();
}

QWidget* PixavoWindow::buildPlayPageTab() {
    TabPage tab;
    pageNo_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("LabeledEdit21"), QStringLiteral("页序号：  "), QStringLiteral("1"));
    tab.add(serverButton(QStringLiteral("btnPlayPageTCP"), QStringLiteral("发送点播显示页【TCP】"), [this] { onPlayPageTcp(); }));
    tab.add(button(QStringLiteral("btnPlayPageUDP"), QStringLiteral("发送点播显示页【UDP】"), [this] { onPlayPageUdp(); }));
    tab.add(button(QStringLiteral("btnplaypagecom"), QStringLiteral("发送点播显示页【COM】"), [this] { onPlayPageCom(); }));
    return tab.done();
}

QWidget* PixavoWindow::buildVoiceTab() {
    TabPage tab;
    forwardPort_ = AddLabeledEdit(tab.fields, 0, 0, QStringLiteral("editRSPort"), QStringLiteral("转发端口："), QStringLiteral("1"));
    AddNote(tab.fields, 0, 2, QStringLiteral("(1--RS232的1口；2-RS232的2口；3--RS485口)"));
    voiceText_ = AddLabeledMemo(tab.fields, 1, 0, QStringLiteral("memosound"), QStringLiteral("语音内容："),
                                QStringLiteral("欢迎光临"));
    // Spanning columns 1 and 2 lets the memo run on under the note in row 0, not just under the
    // port field.
    tab.fields->addWidget(voiceText_, 1, 1, 1, 2);
    tab.add(serverButton(QStringLiteral("btnVoiceTCP"), QStringLiteral("发送语音【TCP】"), [this] { onVoiceTcp(); }));
    tab.add(button(QStringLiteral("Button7"), QStringLiteral("发送语音【UDP】"), [this] { onVoiceUdp(); }));
    tab.add(button(QStringLiteral("Button8"), QStringLiteral("发送语音【COM】"), [this] { onVoiceCom(); }));
    return tab.done();
}

QWidget* PixavoWindow::buildImageGroupTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);

    QGroupBox* pictures = Group(QStringLiteral("(TCP通讯)"));
    auto* grid = TightGrid(pictures);
    const QString defaults[3] = {QStringLiteral("E:\\1.bmp"), QString(), QString()};
    // Row i holds picture i + 1, so i = 0 gives edtPicture1 and btnBrowsePicture1. The loop bound
    // must match the size of defaults and fit within pictures_.
    for (int i = 0; i < 3; ++i) {
        pictures_[i] = AddLabeledEdit(grid, i, 0, QStringLiteral("edtPicture%1").arg(i + 1),
                                      QStringLiteral("图片%1：").arg(i + 1), defaults[i]);
        pictures_[i]->setMinimumWidth(260);
        // The lambda copies this pointer, which ties each browse button to the field in its own
        // row after the loop has ended.
        QLineEdit* field = pictures_[i];
        QPushButton* browse = button(QStringLiteral("btnBrowsePicture%1").arg(i + 1), QStringLiteral("..."),
                                     [this, field] { onBrowsePicture(field); });
        browse->setFixedWidth(28);
        // The caption is only dots, so the accessible name tells a screen reader which picture the
        // button belongs to.
        browse->setAccessibleName(QStringLiteral("选择图片%1文件").arg(i + 1));
        browse->setToolTip(browse->accessibleName());
        grid->addWidget(browse, i, 2);
    }
    grid->addWidget(button(QStringLiteral("btnImageGroupTCP"), QStringLiteral("发送图片组【UDP】"),
                           [this] { onSendImageGroup(); }),
                    3, 1);
    QComboBox* effect = AddLabeledCombo(grid, 4, 0, QStringLiteral("cmbImageEffect"), QStringLiteral("图片效果："),
                                        {QStringLiteral("原始"), QStringLiteral("缩放"), QStringLiteral("平铺"),
                                         QStringLiteral("横向平铺"), QStringLiteral("纵向平铺")},
                                        0);
    // The label is found by its cell, so the row here must match the combo's row 4. Parking the
    // combo alone would leave its caption behind on the page.
    if (auto* label = grid->itemAtPosition(4, 0)) keepOutOfReach(label->widget());
    keepOutOfReach(effect);
    grid->setRowStretch(5, 1);
    row->addWidget(pictures, 3);

    QGroupBox* udp = Group(QStringLiteral("UDP发送"));
    auto* udpColumn = new QVBoxLayout(udp);
    udpColumn->addWidget(button(QStringLiteral("btnAddPageShow"), QStringLiteral("添加显示页"), [this] { onAddPage(); }));
    udpColumn->addWidget(button(QStringLiteral("btnAddArea"), QStringLiteral("添加区域(64*32)"),
                                [this] { onAddArea(0, 0, 256, 128); }));
    udpColumn->addWidget(button(QStringLiteral("btnAddImg"), QStringLiteral("添加图片组"), [this] { onAddImageGroup(); }));
    udpColumn->addWidget(button(QStringLiteral("bBtnUDPSend"), QStringLiteral("UDP发送"), [this] { onSendTemplate(1); }));
    udpColumn->addStretch(1);
    row->addWidget(udp, 1);

    QGroupBox* play = Group(QStringLiteral("图片组点播"));
    auto* playColumn = new QVBoxLayout(play);
    playColumn->addWidget(button(QStringLiteral("btnPlayImageGroup"), QStringLiteral("点播图片组测试"),
                                 [this] { onPlayImageGroup(); }));
    row->addWidget(play);
    // Once this box is parked, the picture and UDP boxes share the row 3 to 1. With allTabs_ set
    // it stays as a third box with no stretch of its own.
    keepOutOfReach(play);
    return page;
}

QWidget* PixavoWindow::buildBrightnessTab() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    QGroupBox* udp = Group(QStringLiteral("(UDP通讯)"));
    auto* grid = TightGrid(udp);
    brightness_ = AddLabeledEdit(grid, 0, 0, QStringLiteral("lbEditBright"), QStringLiteral("亮度等级： "), QStringLiteral("6"));
    grid->addWidget(button(QStringLiteral("btnBright"), QStringLiteral("亮度调整"), [this] { onBright(); }), 1, 1);
    // Top alignment keeps the box at its natural height, and the stretch after it takes the
    // remaining width.
    row->addWidget(udp, 0, Qt::AlignTop);
    row->addStretch(1);
    return page;
}

// Both buttons belong to serverButtons_ and there are no fields, so the page offers nothing to use
// until that group is enabled.
QWidget* PixavoWindow::buildScreenTab() {
    TabPage tab;
    tab.add(serverButton(QStringLiteral("btnOpenScreenTCP"), QStringLiteral("软开屏【TCP】"), [this] { onOpenScreen(); }));
    tab.add(serverButton(QStringLiteral("btnCloseScreenTCP"), QStringLiteral("软关屏【TCP】"), [this] { onCloseScreen(); }));
    return tab.done();
}

QWidget* PixavoWindow::buildBarScreenTab() {
    TabPage tab;
    // Label and editor pairs start at columns 0, 2 and 4, three to a row. The grid thus has 6
    // columns, and done() gives the stretch to column 6.
    QGridLayout* g = tab.fields;
    barContent_ = AddLabeledEdit(g, 0, 0, QStringLiteral("edtBarContent"), QStringLiteral("显示内容： "), QStringLiteral("测试"));
    barAddress_ = AddLabeledEdit(g, 0, 2, QStringLiteral("edtBarAddress"), QStringLiteral("显示屏地址："), QStringLiteral("0"));
    // The last argument is the preselected entry, counted from 0, so 1 starts on 红色 rather than 无.
    // Reordering the captions would change the default.
    barColour_ = AddLabeledCombo(g, 0, 4, QStringLiteral("cmbBarColour"), QStringLiteral("显示颜色："),
                                 {QStringLiteral("无"), QStringLiteral("红色"), QStringLiteral("绿色"), QStringLiteral("黄色")}, 1);
    barCharsPerScreen_ = AddLabeledEdit(g, 1, 0, QStringLiteral("edtBarCharsPerScreen"), QStringLiteral("每屏汉字数："),
                                        QStringLiteral("4"));
    barTotalScreens_ = AddLabeledEdit(g, 1, 2, QStringLiteral("edtBarTotalScreens"), QStringLiteral("总屏数："), QStringLiteral("1"));
    barSubScreen_ = AddLabeledEdit(g, 1, 4, QStringLiteral("edtBarSubScreen"), QStringLiteral("子屏号："), QStringLiteral("1"));
    barLoops_ = AddLabeledEdit(g, 2, 0, QStringLiteral("edtBarLoops"), QStringLiteral("总循环次数："), QStringLiteral("0"));
    // The loop field starts at 0, so by this note the default is to repeat without end.
    AddNote(g, 2, 2, QStringLiteral("0为一直循环"));
    barPowerOff_ = AddLabeledCombo(g, 2, 4, QStringLiteral("cmbBarPowerOff"), QStringLiteral("掉电保存："),
                                   {QStringLiteral("掉电保存"), QStringLiteral("掉电不保存")}, 1);
    barSpeed_ = AddLabeledCombo(g, 3, 0, QStringLiteral("cmbBarSpeed"), QStringLiteral("移动速度："),
                                {QStringLiteral("0---最快"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                 QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7---最慢")},
                                1);
    barStayTime_ = AddLabeledEdit(g, 3, 2, QStringLiteral("edtBarStayTime"), QStringLiteral("停留时间(*5秒)："), QStringLiteral("1"));
    AddNote(g, 3, 4, QStringLiteral("255为静止显示"));
    barFlashStart_ = AddLabeledEdit(g, 4, 0, QStringLiteral("edtBarFlashStart"), QStringLiteral("闪烁起始字节："), QStringLiteral("0"));
    barFlashLength_ = AddLabeledEdit(g, 4, 2, QStringLiteral("edtBarFlashLength"), QStringLiteral("闪烁字节长度："),
                                     QStringLiteral("0"));
    // Both boxes take their entries from Effects(), so a given position names the same effect for
    // moving in and for moving out.
    barMoveIn_ = AddLabeledCombo(g, 5, 0, QStringLiteral("cmbBarMoveIn"), QStringLiteral("移入方式："), Effects(), 0);
    barMoveOut_ = AddLabeledCombo(g, 5, 2, QStringLiteral("cmbBarMoveOut"), QStringLiteral("移出方式："), Effects(), 0);
    tab.add(button(QStringLiteral("btnSendBarContent"), QStringLiteral("发送内容【COM】"), [this] { onBarScreenContent(); }));
    return tab.done();
}
