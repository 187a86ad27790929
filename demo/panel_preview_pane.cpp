// SPDX-License-Identifier: Apache-2.0
#include "panel_preview_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "panel_preview.h"

namespace {

// Indexed by the preview's colour mode, which setPanel() clamps to 0 to 2.
const QString kColourNames[3] = {QStringLiteral("单基色"), QStringLiteral("双基色"), QStringLiteral("三基色")};
constexpr int kMaxScale = 8;

}  // namespace

// The preview is held by reference and must outlive the pane. Sends reach it from outside: the
// owner feeds frames to the preview, then calls refresh(), which rewrites the caption, picture and
// list from its state. The refresh at the end of this constructor needs all the labels and the
// scroll area in place.
PanelPreviewPane::PanelPreviewPane(PanelPreview& preview, QWidget* parent)
    : QDockWidget(QStringLiteral("面板预览"), parent), preview_(preview) {
    setObjectName(QStringLiteral("dockPanelPreview"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("清空"));
    clear->setObjectName(QStringLiteral("btnClearPreview"));
    clear->setAutoDefault(false);
    clear->setToolTip(QStringLiteral("忘记已发送的帧，从黑屏重新开始"));
    caption_ = new QLabel;
    caption_->setObjectName(QStringLiteral("lblPreviewCaption"));
    top->addWidget(clear);
    top->addWidget(caption_, 1);
    column->addLayout(top);
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("lblPreviewPicture"));
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_ = new QScrollArea;
    scroll_->setWidget(picture_);
    // The label keeps the size of its pixmap instead of being stretched to the view, so a picture
    // larger than the pane can be scrolled.
    scroll_->setWidgetResizable(false);
    scroll_->setBackgroundRole(QPalette::Dark);
    column->addWidget(scroll_, 1);
    listed_ = new QLabel;
    listed_->setObjectName(QStringLiteral("lblPreviewListed"));
    listed_->setWordWrap(true);
    listed_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(listed_);
    setWidget(body);
    // reset() changes the model alone; without the refresh the old picture would stay on screen.
    connect(clear, &QPushButton::clicked, this, [this] {
        preview_.reset();
        refresh();
    });
    refresh();
}

// Uses the viewport size without scroll bars, so that their coming and going doesn't change the
// scale. With 401×201 of room and a 64×32 panel, 400 / 64 and 200 / 32 both give 6, and the
// picture is 385×193. A panel 640 wide gives 0, which is raised to 1, and the pane scrolls.
int PanelPreviewPane::scale() const {
    // A picture at scale N is N pixels a LED and one more.
    const QSize room = scroll_->maximumViewportSize() - QSize(1, 1);
    const int across = room.width() / std::max(1, preview_.width());
    const int down = room.height() / std::max(1, preview_.height());
    return std::clamp(std::min(across, down), 1, kMaxScale);
}

void PanelPreviewPane::refresh() {
    QString caption = QStringLiteral("%1×%2 %3(宽、高取自区域尺寸)，%4帧")
                          .arg(preview_.width())
                          .arg(preview_.height())
                          .arg(kColourNames[preview_.colourMode()])
                          .arg(preview_.framesTaken());
    if (!preview_.complete()) caption += QStringLiteral("；帧太多，新尺寸只重画最早的部分");
    if (!preview_.fontLoaded()) caption += QStringLiteral("；未找到unifont，文字画成方框");
    caption_->setText(caption);
    picture_->setPixmap(QPixmap::fromImage(preview_.picture(scale())));
    // With widgetResizable off the scroll area doesn't size the label, so it has to be fitted to
    // each new pixmap here.
    picture_->adjustSize();
    const QStringList listed = preview_.listed();
    listed_->setText(listed.isEmpty() ? QString() : QStringLiteral("未画出的值：") + listed.join(QStringLiteral("；")));
    // Hidden when there is nothing to list, so the layout gives its room to the picture.
    listed_->setVisible(!listed.isEmpty());
}

// Passing the pane as the timer's receiver drops the pending call if the pane is destroyed first.
void PanelPreviewPane::resizeEvent(QResizeEvent* event) {
    QDockWidget::resizeEvent(event);
    // Once the pane's layout has given the picture its room.
    QTimer::singleShot(0, this, &PanelPreviewPane::refresh);
}
