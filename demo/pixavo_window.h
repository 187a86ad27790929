// SPDX-License-Identifier: Apache-2.0
// The demo window: a fixed dialog with the library's load/release strip, the shared
// settings strip and one tab per command family (tabs.h). Every button looks its export
// up by name when clicked and shows the result in a message box.
#pragma once

#include <QByteArray>
#include <QWidget>

#include <memory>

#include "command_context.h"

class ElidedLabel;
class QPushButton;

class PixavoWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 951;
    static constexpr int kClientHeight = 528;

    // allTabs also shows what the window otherwise keeps out of reach: the hidden tabs,
    // the invisible controls and a tab for the calling-service family.
    explicit PixavoWindow(const QString& libraryPath = {}, bool allTabs = false, QWidget* parent = nullptr);
    ~PixavoWindow() override;

    const TavexBinding& binding() const { return context_->binding(); }
    // The hidden tabs and invisible controls while they are out of reach, outside the
    // window; nullptr with allTabs.
    QWidget* unreachable() const { return context_->unreachable(); }
    // Places the window in the middle of its screen.
    void centre();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildTopStrip();
    void onLoad();
    void onRelease();

    // Declared first: the tabs' handlers use it, so it outlives every child widget.
    std::unique_ptr<CommandContext> context_;
    QPushButton* loadButton_ = nullptr;
    QPushButton* releaseButton_ = nullptr;
    ElidedLabel* libraryStatus_ = nullptr;
    QWidget* mainPanel_ = nullptr;
};

// The queue-calling text: 1D, each piece followed by its colour code, then 1C.
QByteArray BuildCallText(const QByteArray pieces[3], const int colourIndexes[3]);
// The picture list of an image-group template: non-empty fields joined by ",".
QString JoinPictureList(const QString& first, const QString& second, const QString& third);
