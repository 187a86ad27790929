#include "pixavo_window.h"

#include "elided_label.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

PixavoWindow::PixavoWindow(const QString& libraryPath, bool allTabs, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      binding_(libraryPath),
      presenter_(this),
      allTabs_(allTabs),
      unreachable_(allTabs ? nullptr : std::make_unique<QWidget>()) {
    setWindowTitle(QStringLiteral("Pixavo"));
    QFont dialogFont = font();
    dialogFont.setPointSize(8);
    setFont(dialogFont);
    setFixedSize(kClientWidth, kClientHeight);
    buildWindow();
    onLoad();
}

// The unreachable widgets' handlers point into this window: they go first.
PixavoWindow::~PixavoWindow() { unreachable_.reset(); }

void PixavoWindow::centre() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void PixavoWindow::onLoad() {
    try {
        binding_.load();  // a failed load shows nothing; the status line says why
    } catch (...) {
    }
    libraryStatus_->setFullText(binding_.status());
    loadButton_->setEnabled(false);
    releaseButton_->setEnabled(true);
    mainPanel_->setEnabled(true);
}

void PixavoWindow::onRelease() {
    try {
        binding_.release();
    } catch (...) {
    }
    libraryStatus_->setFullText(binding_.status());
    loadButton_->setEnabled(true);
    releaseButton_->setEnabled(false);
    mainPanel_->setEnabled(false);
}

void PixavoWindow::closeEvent(QCloseEvent* event) {
    if (!loadButton_->isEnabled()) {
        presenter_.styleC(QStringLiteral("动态库已加载，请点击【释放DLL】按钮后再退出！"));
        event->ignore();
        return;
    }
    event->accept();
}

void PixavoWindow::click(const std::function<void()>& action) {
    if (!binding_.isLoaded()) return;
    try {
        action();
    } catch (const FieldConversionError& e) {
        presenter_.conversionError(e);
    }
}

int PixavoWindow::pixelColour() const {
    for (std::size_t i = 0; i < pixelColours_.size(); ++i) {
        if (pixelColours_[i]->isChecked()) return static_cast<int>(i);
    }
    return 0;
}

int PixavoWindow::serialType() const { return serialTypeBox_->currentIndex() + 1; }

void PixavoWindow::setServerButtonsEnabled(bool enabled) {
    for (QPushButton* b : serverButtons_) b->setEnabled(enabled);
}
