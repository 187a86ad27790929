// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/card_display.h"

#include "framereader/frame_splitter.h"

namespace cardpanel {

CardDisplay::CardDisplay(PanelConfig config, const Unifont& font) : model_(config), font_(font) {
    // The display has no address of its own to compare with, so bus frames for other addresses
    // must pass too.
    decode_.anyAddress = true;
}

void CardDisplay::Take(std::span<const std::uint8_t> bytes, Clock::time_point now) {
    // The splitter lives for this call only, so a frame cut in two across calls is not joined. The
    // answers to the items are dropped here.
    framereader::FrameSplitter splitter;
    std::vector<framereader::SplitItem> items;
    splitter.Feed(bytes.data(), bytes.size(), items);
    splitter.Flush(items);
    for (const framereader::SplitItem& item : items) Take(item, now);
}

ReplyShape CardDisplay::Take(const framereader::SplitItem& item, Clock::time_point now) {
    if (item.isError) {
        ++refused_;
        return {};
    }
    Decoded d = DecodeFrame(item.form, item.bytes, decode_);
    // As the virtual card: the effects first, then the panel, for what it took whole.
    if (!TakeFrame(d, state_) || !d.ok()) {
        // TakeFrame can return true and still add an error, for an image group with fragments
        // missing, so ok() is asked again. The panel model is then not told of the frame.
        ++refused_;
        return {};
    }
    model_.Apply(d, state_, now);
    ++taken_;
    return d.reply;
}

Image CardDisplay::Picture(int scale, bool listed, Clock::time_point now) const {
    const PanelScene scene = model_.Compose(state_, now);
    return Paint(DrawLeds(scene, font_), scale, listed ? scene.listed : std::vector<std::string>{}, font_);
}

std::vector<std::string> CardDisplay::Listed(Clock::time_point now) const { return model_.Compose(state_, now).listed; }

}  // namespace cardpanel
