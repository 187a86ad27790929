// SPDX-License-Identifier: Apache-2.0
// The demo window: the dialog form (the library's load/release strip, the shared settings
// strip and one tab per command family, tabs.h) with the call log docked below it and a
// status line. Every button looks its export up by name when clicked and shows the
// result in a message box; the call log shows what each call sent and what it means.
#pragma once

#include <QByteArray>
#include <QMainWindow>

#include <memory>

#include "command_context.h"

class CallLogPane;
class PanelPreview;
class PanelPreviewPane;
class ElidedLabel;
class QLabel;
class QPushButton;
class QTabWidget;
class RememberedFields;

class PixavoWindow : public QMainWindow {
    Q_OBJECT
public:
    // The dialog form's client area.
    static constexpr int kClientWidth = 951;
    static constexpr int kClientHeight = 528;

    // allTabs also shows what the window otherwise keeps out of reach: the hidden tabs,
    // the invisible controls and a tab for the calling-service family.
    explicit PixavoWindow(const QString& libraryPath = {}, bool allTabs = false, QWidget* parent = nullptr);
    ~PixavoWindow() override;

    const TavexBinding& binding() const { return context_->binding(); }
    CallLog& callLog() const { return context_->log(); }
    CallLogPane* callLogPane() const { return callLogPane_; }
    // What the card would show after the last send, and its pane.
    const PanelPreview& preview() const { return *preview_; }
    PanelPreviewPane* previewPane() const { return previewPane_; }
    // The hidden tabs and invisible controls while they are out of reach, outside the
    // window; nullptr with allTabs.
    QWidget* unreachable() const { return context_->unreachable(); }
    // The last values kept between starts; restored by the constructor.
    const RememberedFields& rememberedFields() const { return *remembered_; }
    // The library's MapComPort, as a call the log shows.
    bool mapComPort(int comPort, const QString& device);
    // Places the window in the middle of its screen.
    void centre();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildTopStrip();
    QTabWidget* buildTabs();
    void buildMenus();
    void onLoad();
    void onRelease();
    void fitHeight();
    void followPanelFields();

    // Declared first: the tabs' handlers use it, so it outlives every child widget.
    std::unique_ptr<CommandContext> context_;
    QWidget* form_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QPushButton* releaseButton_ = nullptr;
    ElidedLabel* libraryStatus_ = nullptr;
    QWidget* mainPanel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    CallLogPane* callLogPane_ = nullptr;
    std::unique_ptr<PanelPreview> preview_;
    PanelPreviewPane* previewPane_ = nullptr;
    QLabel* statusLine_ = nullptr;
    std::unique_ptr<RememberedFields> remembered_;
    bool closeAfterCall_ = false;
};

// The queue-calling text: 1D, each piece followed by its colour code, then 1C.
QByteArray BuildCallText(const QByteArray pieces[3], const int colourIndexes[3]);
// The picture list of an image-group template: non-empty fields joined by ",".
QString JoinPictureList(const QString& first, const QString& second, const QString& third);
