// SPDX-License-Identifier: Apache-2.0
#include "panel_preview.h"

#include <algorithm>

// Feeds frames to a card display and keeps copies of them up to a byte limit, so that the display
// can be rebuilt. A new panel gets a new display that takes the kept frames again in order; a
// reset drops both. Drawing and listing just read the current display. The font and configuration
// are declared before the display, so they exist when it is built from them.
PanelPreview::PanelPreview() : display_(std::make_unique<cardpanel::CardDisplay>(config_, font_)) {
    // Without the font texts are drawn as boxes, as on the virtual card.
    font_.Load(cardpanel::Unifont::DefaultPath());
}

void PanelPreview::setPanel(int width, int height, int colourMode) {
    const cardpanel::PanelConfig next{std::clamp(width, 1, kMaxSide), std::clamp(height, 1, kMaxSide),
                                      std::clamp(colourMode, 0, 2)};
    // Compared after clamping: asking for 5000 on a panel already 4096 wide is no change and saves
    // the replay.
    if (next.width == config_.width && next.height == config_.height && next.colourMode == config_.colourMode) return;
    config_ = next;
    display_ = std::make_unique<cardpanel::CardDisplay>(config_, font_);
    for (const auto& frame : kept_) display_->Take(frame);
}

void PanelPreview::take(const std::vector<std::uint8_t>& frame) {
    display_->Take(frame);
    // The current display has already taken the frame; it is a later replay that will miss it. The
    // count isn't raised, so a smaller frame arriving later may still be kept.
    if (keptBytes_ + frame.size() > kMaxKeptBytes) {
        complete_ = false;
        return;
    }
    keptBytes_ += frame.size();
    kept_.push_back(frame);
}

void PanelPreview::reset() {
    kept_.clear();
    keptBytes_ = 0;
    complete_ = true;
    display_ = std::make_unique<cardpanel::CardDisplay>(config_, font_);
}

QImage PanelPreview::picture(int scale) const {
    const cardpanel::Image image = display_->Picture(scale, false);
    QImage shown(image.width, image.height, QImage::Format_RGB888);
    for (int y = 0; y < image.height; ++y) {
        // Copied row by row because QImage pads its scan lines to 4 bytes: a row 5 pixels wide has
        // 15 bytes of colour in a line of 16.
        std::copy_n(image.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) * 3,
                    static_cast<std::size_t>(image.width) * 3, shown.scanLine(y));
    }
    return shown;
}

QStringList PanelPreview::listed() const {
    QStringList out;
    for (const std::string& value : display_->Listed()) out << QString::fromStdString(value);
    return out;
}
