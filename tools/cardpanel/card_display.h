// SPDX-License-Identifier: Apache-2.0
// A card without a line: the frames a host sent, read and taken as the virtual card takes
// them (the same reading, the same effects, the same panel rules), and the picture its
// panel shows then. The demo window's preview and the tavex command's preview draw with
// it, so what they show is what the virtual card's panel would.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cardpanel/card_reading.h"
#include "cardpanel/card_state.h"
#include "framereader/frame_splitter.h"
#include "cardpanel/panel_model.h"
#include "cardpanel/panel_renderer.h"
#include "cardpanel/unifont.h"

namespace cardpanel {

class CardDisplay {
public:
    using Clock = PanelModel::Clock;

    // font must outlive the display.
    CardDisplay(PanelConfig config, const Unifont& font);

    // One or more whole frames as a host wrote them to a line, in any of the card's forms
    // (standard, RS485, bar screen); frames for any RS485 address are taken.
    void Take(std::span<const std::uint8_t> bytes, Clock::time_point now = Clock::now());
    // One item a line's splitter gave; returns how the card answers it (Kind::None for a
    // part of a longer transfer, or a frame it did not take).
    ReplyShape Take(const framereader::SplitItem& item, Clock::time_point now = Clock::now());

    // Scale 1: one pixel per LED, as the virtual card's --panel-scale 1 picture. Above 1:
    // round dots, area outlines and, with listed, the values the panel cannot draw to the
    // right.
    Image Picture(int scale, bool listed = true, Clock::time_point now = Clock::now()) const;
    // The values the panel cannot draw, as the picture lists them.
    std::vector<std::string> Listed(Clock::time_point now = Clock::now()) const;

    const PanelConfig& config() const { return model_.config(); }
    const CardState& state() const { return state_; }
    // Frames taken so far, and those refused (broken, or not whole).
    int framesTaken() const { return taken_; }
    int framesRefused() const { return refused_; }

private:
    DecodeOptions decode_;
    CardState state_;
    PanelModel model_;
    const Unifont& font_;
    int taken_ = 0;
    int refused_ = 0;
};

}  // namespace cardpanel
