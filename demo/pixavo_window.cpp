// SPDX-License-Identifier: Apache-2.0
#include "pixavo_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "elided_label.h"
#include "settings_strip.h"
#include "tabs.h"

PixavoWindow::PixavoWindow(const QString& libraryPath, bool allTabs, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      context_(std::make_unique<CommandContext>(this, libraryPath, allTabs)) {
    setWindowTitle(QStringLiteral("Pixavo"));
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTopStrip());

    mainPanel_ = new QWidget;
    mainPanel_->setObjectName(QStringLiteral("pnMain"));
    mainPanel_->setEnabled(false);
    auto* main = new QVBoxLayout(mainPanel_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    auto* settings = new SettingsStrip(*context_);
    context_->setSettings(settings);
    main->addWidget(settings);

    CommandContext& c = *context_;
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("PageControl1"));
    const std::pair<QWidget*, QString> visible[] = {
        {new CollectedDataTab(c), QStringLiteral("实时采集")}, {new InternalTextTab(c), QStringLiteral("内码文字")},
        {new PlayPageTab(c), QStringLiteral("点播显示页")},     {new VoiceTab(c), QStringLiteral("语音播放")},
        {new ImageGroupTab(c), QStringLiteral("图片组")},       {new BrightnessTab(c), QStringLiteral("亮度控制")},
        {new ScreenTab(c), QStringLiteral("软开/关屏")},        {new BarScreenTab(c), QStringLiteral("条屏内容显示")},
    };
    for (const auto& [page, caption] : visible) tabs->addTab(page, caption);
    // They belong to the window, but their tabs are not shown, so their controls cannot be reached.
    const std::pair<QWidget*, QString> hidden[] = {
        {new LineUpTab(c), QStringLiteral("排队叫号")},  {new AreasTab(c), QStringLiteral("划分区域")},
        {new ClockTab(c), QStringLiteral("时钟校验")},   {new CountUpTab(c), QStringLiteral("正计时")},
        {new CountDownTab(c), QStringLiteral("倒计时")}, {new ParametersTab(c), QStringLiteral("显示屏参数")},
    };
    for (const auto& [page, caption] : hidden) {
        page->setObjectName(QStringLiteral("tab") + caption);
        if (c.allTabs()) {
            tabs->addTab(page, caption);
        } else {
            c.keepOutOfReach(page);
        }
    }
    if (c.allTabs()) tabs->addTab(new CallingServiceTab(c), QStringLiteral("叫号服务"));
    tabs->setCurrentIndex(1);
    main->addWidget(tabs, 1);
    layout->addWidget(mainPanel_, 1);

    onLoad();
}

// The child widgets go before the context their handlers point into.
PixavoWindow::~PixavoWindow() {
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

QWidget* PixavoWindow::buildTopStrip() {
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("Panel1"));
    strip->setFixedHeight(52);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 8, 12, 8);
    loadButton_ = context_->button(QStringLiteral("Button1"), QStringLiteral("加载DLL"), [this] { onLoad(); });
    releaseButton_ = context_->button(QStringLiteral("Button2"), QStringLiteral("释放DLL"), [this] { onRelease(); });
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

void PixavoWindow::centre() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void PixavoWindow::onLoad() {
    try {
        context_->binding().load();  // a failed load shows nothing; the status line says why
    } catch (...) {
    }
    libraryStatus_->setFullText(context_->binding().status());
    loadButton_->setEnabled(false);
    releaseButton_->setEnabled(true);
    mainPanel_->setEnabled(true);
}

void PixavoWindow::onRelease() {
    try {
        context_->binding().release();
    } catch (...) {
    }
    libraryStatus_->setFullText(context_->binding().status());
    loadButton_->setEnabled(true);
    releaseButton_->setEnabled(false);
    mainPanel_->setEnabled(false);
}

void PixavoWindow::closeEvent(QCloseEvent* event) {
    if (!loadButton_->isEnabled()) {
        context_->presenter().styleC(QStringLiteral("动态库已加载，请点击【释放DLL】按钮后再退出！"));
        event->ignore();
        return;
    }
    event->accept();
}
