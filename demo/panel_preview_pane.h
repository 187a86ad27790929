// SPDX-License-Identifier: Apache-2.0
// The panel preview as a dockable pane beside the call log: the picture the virtual
// card's renderer draws from the frames sent, scaled to the pane, the values the panel
// cannot draw below it, and "清空" to start again from a dark panel.
#pragma once

#include <QDockWidget>

class PanelPreview;
class QLabel;
class QScrollArea;

class PanelPreviewPane : public QDockWidget {
    Q_OBJECT
public:
    PanelPreviewPane(PanelPreview& preview, QWidget* parent = nullptr);

    // Draws the preview again (after a send, a new size or colour).
    void refresh();
    // The scale the pane draws at: the largest that fits it, 1 to 8.
    int scale() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PanelPreview& preview_;
    QLabel* caption_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* listed_ = nullptr;
};
