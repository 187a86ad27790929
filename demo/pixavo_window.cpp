// SPDX-License-Identifier: Apache-2.0
#include "pixavo_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "call_log_pane.h"
#include "panel_preview.h"
#include "panel_preview_pane.h"
#include "elided_label.h"
#include "remembered_fields.h"
#include "settings_strip.h"
#include "tabs.h"
#include "tavex.h"

namespace {

// The call log's height below the form at start, and the preview's width beside it.
constexpr int kCallLogHeight = 210;
// The call log gets the rest of the client width when the two panes are first split.
constexpr int kPreviewWidth = 400;

}  // namespace

// Builds in order of need: the context, which the strip and tabs take; the form; the two panes;
// the status line; the menus, which use the panes' own actions; then the remembered values and the
// first load. onLoad() comes last because it writes to the status label, the log, both buttons and
// the main panel.
PixavoWindow::PixavoWindow(const QString& libraryPath, bool allTabs, QWidget* parent)
    : QMainWindow(parent), context_(std::make_unique<CommandContext>(this, libraryPath, allTabs)) {
    setWindowTitle(QStringLiteral("Pixavo"));
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);

    // The dialog form keeps its fixed size; the call log below it takes what the window
    // is given beyond it.
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("TForm1"));
    form_->setFixedSize(kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopStrip());

    mainPanel_ = new QWidget;
    mainPanel_->setObjectName(QStringLiteral("pnMain"));
    // Stays disabled until onLoad() enables it, so the tabs can't be used before the first load
    // has been tried.
    mainPanel_->setEnabled(false);
    auto* main = new QVBoxLayout(mainPanel_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto* settings = new SettingsStrip(*context_);
    // Tabs and followPanelFields() reach the strip's fields through the context, so it has to be
    // registered before either reads one.
    context_->setSettings(settings);
    main->addWidget(settings);
    tabs_ = buildTabs();
    main->addWidget(tabs_, 1);
    layout->addWidget(mainPanel_, 1);
    setCentralWidget(form_);

    callLogPane_ = new CallLogPane(context_->log(), this);
    // Above or below the form only: the form's width is the window's.
    callLogPane_->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, callLogPane_);
    preview_ = std::make_unique<PanelPreview>();
    // The pane keeps a reference to the preview, so the preview is created first and must go last.
    previewPane_ = new PanelPreviewPane(*preview_, this);
    previewPane_->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, previewPane_);
    splitDockWidget(callLogPane_, previewPane_, Qt::Horizontal);
    resizeDocks({callLogPane_, previewPane_}, {kClientWidth - kPreviewWidth, kPreviewWidth}, Qt::Horizontal);
    // Floating, docking, showing or hiding a pane changes the room the window needs, so all of
    // these lead to fitHeight().
    for (QDockWidget* dock : {static_cast<QDockWidget*>(callLogPane_), static_cast<QDockWidget*>(previewPane_)}) {
        connect(dock, &QDockWidget::topLevelChanged, this, &PixavoWindow::fitHeight);
        connect(dock->toggleViewAction(), &QAction::toggled, this, &PixavoWindow::fitHeight);
    }
    // The frames are taken in the order written, then drawn once, rather than once per frame.
    context_->setFramesWritten([this](const std::vector<TracedFrame>& frames) {
        for (const TracedFrame& frame : frames) preview_->take(frame.bytes);
        previewPane_->refresh();
    });
    connect(settings, &SettingsStrip::panelChanged, this, &PixavoWindow::followPanelFields);

    statusLine_ = new QLabel(QStringLiteral("就绪"));
    statusLine_->setObjectName(QStringLiteral("lblStatusLine"));
    statusBar()->addWidget(statusLine_, 1);
    statusBar()->setSizeGripEnabled(false);
    CallRunner& runner = context_->runner();
    connect(&runner, &CallRunner::slow, this,
            [this](const QString& what) { statusLine_->setText(QStringLiteral("正在发送：%1 …").arg(what)); });
    connect(&runner, &CallRunner::slowDone, this, [this](const QString& what, qint64 ms) {
        // Milliseconds become seconds with one decimal: 2340 is shown as 2.3.
        statusLine_->setText(QStringLiteral("已完成：%1(用时%2秒)").arg(what).arg(ms / 1000.0, 0, 'f', 1));
    });
    // A close asked for while a call ran is carried out once its click is over.
    context_->setAfterClick([this] {
        // The flag is cleared before close() is tried. If closeEvent() then refuses because the
        // library is still loaded, the next click won't try to close again.
        if (std::exchange(closeAfterCall_, false)) close();
    });
    buildMenus();

    setFixedWidth(kClientWidth);
    // Menu bar, form, status bar and the log's starting height add up to the window's height; the
    // width is fixed above.
    resize(kClientWidth,
           menuBar()->sizeHint().height() + kClientHeight + statusBar()->sizeHint().height() + kCallLogHeight);

    remembered_ = std::make_unique<RememberedFields>(this, tabs_);
    // Restored before followPanelFields(), so the preview starts at the remembered panel size and
    // not at the default.
    remembered_->restore();
    followPanelFields();
    onLoad();
}

// The child widgets go before the context their handlers point into.
PixavoWindow::~PixavoWindow() {
    // Direct children only: deleting one deletes its descendants, so a recursive list would hold
    // pointers already freed. Members are destroyed after this body, so the preview also outlives
    // the pane that refers to it.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

// Creates the visible pages and the hidden ones on every start; the all-tabs option decides
// whether the hidden ones get a tab. The calling-service page is created with that option alone.
QTabWidget* PixavoWindow::buildTabs() {
    CommandContext& c = *context_;
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PageControl1"));
    const std::pair<QWidget*, QString> visible[] = {
        {new CollectedDataTab(c), QStringLiteral("实时采集")}, {new InternalTextTab(c), QStringLiteral("内码文字")},
        {new PlayPageTab(c), QStringLiteral("点播显示页")},    {new VoiceTab(c), QStringLiteral("语音播放")},
        {new ImageGroupTab(c), QStringLiteral("图片组")},      {new BrightnessTab(c), QStringLiteral("亮度控制")},
        {new ScreenTab(c), QStringLiteral("软开/关屏")},       {new BarScreenTab(c), QStringLiteral("条屏内容显示")},
    };
    for (const auto& [page, caption] : visible) tabs->addTab(page, caption);
    // They belong to the window, but their tabs are not shown, so their controls cannot be reached.
    const std::pair<QWidget*, QString> hidden[] = {
        {new LineUpTab(c), QStringLiteral("排队叫号")},  {new AreasTab(c), QStringLiteral("划分区域")},
        {new ClockTab(c), QStringLiteral("时钟校验")},   {new CountUpTab(c), QStringLiteral("正计时")},
        {new CountDownTab(c), QStringLiteral("倒计时")}, {new ParametersTab(c), QStringLiteral("显示屏参数")},
    };
    for (const auto& [page, caption] : hidden) {
        // Named even when the page gets no tab, such as tab排队叫号, so it can still be found by name.
        page->setObjectName(QStringLiteral("tab") + caption);
        if (c.allTabs()) {
            tabs->addTab(page, caption);
        } else {
            c.keepOutOfReach(page);
        }
    }
    if (c.allTabs()) {
        tabs->addTab(new CallingServiceTab(c), QStringLiteral("叫号服务"));
        // Fifteen tabs fit the form's width only with narrow margins; scroll arrows
        // would hide the last ones.
        tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
        tabs->setUsesScrollButtons(false);
    }
    // Index 1 is 内码文字. The visible pages are added first, so the index holds with or without the
    // hidden tabs.
    tabs->setCurrentIndex(1);
    return tabs;
}

void PixavoWindow::buildMenus() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    // The dock's own action: its check mark follows the pane however it is closed or shown, with
    // no state to keep here.
    QAction* showLog = callLogPane_->toggleViewAction();
    showLog->setObjectName(QStringLiteral("actShowCallLog"));
    view->addAction(showLog);
    QAction* showPreview = previewPane_->toggleViewAction();
    showPreview->setObjectName(QStringLiteral("actShowPreview"));
    view->addAction(showPreview);
    QMenu* settings = menuBar()->addMenu(QStringLiteral("设置(&S)"));
    QAction* reset = settings->addAction(QStringLiteral("恢复默认值"));
    reset->setObjectName(QStringLiteral("actResetFields"));
    reset->setToolTip(QStringLiteral("把控制卡IP、端口、串口、图片等恢复为默认值，并忘记上次保存的值"));
    // The note goes to the call log because a reset makes no library call that would leave a trace
    // there.
    connect(reset, &QAction::triggered, this, [this] {
        remembered_->reset();
        context_->log().addNote(QStringLiteral("已恢复默认值，上次保存的值已清除"));
    });
}

QWidget* PixavoWindow::buildTopStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("Panel1"));
    strip->setFixedHeight(52);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 8, 12, 8);
    // The handler runs on a click, well after the constructor; at this point the main panel that
    // onLoad() enables doesn't exist yet.
    loadButton_ = context_->button(QStringLiteral("Button1"), QStringLiteral("加载DLL"), [this] { onLoad(); });
    releaseButton_ = context_->button(QStringLiteral("Button2"), QStringLiteral("释放DLL"), [this] { onRelease(); });
    // Exactly one of the two buttons is enabled at a time; onLoad() and onRelease() swap them.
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

// Centres the window with its frame in the screen area left free by task bars: a frame of 800×700
// in 1920×1040 goes to 560, 170 from that area's corner. With no screen the window stays where it
// is.
void PixavoWindow::centre() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void PixavoWindow::fitHeight() {
    // Without a docked pane the window is the form alone; with one, the panes get room.
    QDockWidget* docked = nullptr;
    // A floating or hidden pane needs no room in the window. If both are docked and visible, the
    // preview, being last, is the one measured.
    for (QDockWidget* dock : {static_cast<QDockWidget*>(callLogPane_), static_cast<QDockWidget*>(previewPane_)}) {
        if (dock->isVisible() && !dock->isFloating()) docked = dock;
    }
    if (!docked) {
        // The width is passed through unchanged, since it is fixed; the height falls to the least
        // the layout allows.
        resize(width(), minimumSizeHint().height());
    } else if (docked->height() < kCallLogHeight / 2) {
        // Below 105, half the log's starting height, the pane counts as squeezed and the window
        // grows by the full 210. A pane with more room leaves the user's height alone.
        resize(width(), height() + kCallLogHeight);
    }
}

// Runs once at start and again whenever the settings strip reports a panel change.
void PixavoWindow::followPanelFields() {
    // The preview's panel is the area's size; while a field holds no fitting number it
    // keeps the last one.
    int width = 0;
    int height = 0;
    const SettingsStrip& s = context_->settings();
    if (!ParseDecimal(s.areaWidth()->text(), width) || !ParseDecimal(s.areaHeight()->text(), height)) return;
    // Refused here because setPanel() would clamp instead: while 5000 stood in the field, the
    // preview would jump to a 4096 panel that nobody asked for.
    if (width < 1 || height < 1 || width > PanelPreview::kMaxSide || height > PanelPreview::kMaxSide) return;
    preview_->setPanel(width, height, s.pixelColour());
    previewPane_->refresh();
}

// True only if the call gave a result and that result is 0. The converted path is a named local,
// so it lives until the call has returned.
bool PixavoWindow::mapComPort(int comPort, const QString& device) {
    const FileName8Bit path(device);
    const auto r = PIXAVO_CALL(*context_, CallLine::Local(), MapComPort, comPort, path);
    return r && *r == 0;
}

// Used by the constructor and by the load button. The controls change over even when loading
// fails, so the window stays usable without the library, and another try goes through onRelease()
// first.
void PixavoWindow::onLoad() {
    try {
        context_->load();  // a failed load shows nothing; the status line says why
    } catch (...) {
    }
    // Read after the attempt, so it tells of success or failure alike; this is where a swallowed
    // exception's outcome becomes visible.
    libraryStatus_->setFullText(context_->binding().status());
    context_->log().addNote(context_->binding().status());
    loadButton_->setEnabled(false);
    releaseButton_->setEnabled(true);
    mainPanel_->setEnabled(true);
}

// The reverse of onLoad(): whatever release() does, the tabs are disabled and the load button
// comes back, which is also what lets closeEvent() accept.
void PixavoWindow::onRelease() {
    try {
        context_->release();
    } catch (...) {
    }
    libraryStatus_->setFullText(context_->binding().status());
    context_->log().addNote(context_->binding().status());
    loadButton_->setEnabled(true);
    releaseButton_->setEnabled(false);
    mainPanel_->setEnabled(false);
}

// Three outcomes, tested in this order: a running call postpones the close, a library not yet
// released refuses it, and otherwise the fields are saved and the window closes.
void PixavoWindow::closeEvent(QCloseEvent* event) {
    if (context_->runner().busy()) {
        // Picked up by the after-click handler set in the constructor, which calls close() again,
        // so the remaining tests still apply then.
        closeAfterCall_ = true;
        statusLine_->setText(QStringLiteral("发送结束后关闭窗口 …"));
        event->ignore();
        return;
    }
    // The disabled load button serves as the sign that onLoad() has run without a release since.
    // That includes a failed load, so then too the release button must be pressed before closing.
    if (!loadButton_->isEnabled()) {
        context_->presenter().styleC(QStringLiteral("动态库已加载，请点击【释放DLL】按钮后再退出！"));
        event->ignore();
        return;
    }
    // Saved only once the close is certain, so a postponed or refused close writes nothing.
    remembered_->save();
    event->accept();
}
