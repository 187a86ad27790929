// SPDX-License-Identifier: Apache-2.0
// What the card would show after the window's last send: the frames the calls wrote (the
// library's trace) taken by the virtual card's own model and drawn by its renderer, on a
// panel of the area's size in the window's pixel colour. The preview shows what the bytes
// say, not what the window meant. Frames are kept since the last reset, so that a new
// panel size or colour draws the same sends again.
#pragma once

#include <QImage>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "cardpanel/card_display.h"
#include "cardpanel/unifont.h"

class PanelPreview {
public:
    // The virtual card's own limits for a panel.
    static constexpr int kMaxSide = 4096;
    // Kept for drawing again: about as much as a few of the largest image groups.
    static constexpr std::size_t kMaxKeptBytes = 32u << 20;

    PanelPreview();

    // 0 single, 1 double, 2 full colour. Draws the kept frames again when it changes.
    void setPanel(int width, int height, int colourMode);
    void take(const std::vector<std::uint8_t>& frame);
    void reset();

    // Scale 1: one pixel per LED, as the virtual card's --panel-scale 1 picture; above,
    // the card's round dots and area outlines (the listed values apart, listed()).
    QImage picture(int scale) const;
    // The values the panel cannot draw.
    QStringList listed() const;
    int width() const { return config_.width; }
    int height() const { return config_.height; }
    int colourMode() const { return config_.colourMode; }
    int framesTaken() const { return display_->framesTaken(); }
    // False once frames had to be let go: a new size then starts from what was kept.
    bool complete() const { return complete_; }
    bool fontLoaded() const { return font_.loaded(); }

private:
    cardpanel::Unifont font_;
    cardpanel::PanelConfig config_;
    std::unique_ptr<cardpanel::CardDisplay> display_;
    std::vector<std::vector<std::uint8_t>> kept_;
    std::size_t keptBytes_ = 0;
    bool complete_ = true;
};
