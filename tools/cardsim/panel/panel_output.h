// SPDX-License-Identifier: Apache-2.0
// The panel of a running virtual card: keeps the model up to date from what the card
// takes in, and after every change draws it and hands the picture to the PNG file, the
// JSON file and the live page that the options ask for.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "cardsim/card_model.h"
#include "cardsim/panel/live_page.h"
#include "cardsim/panel/panel_options.h"

namespace cardsim::panel {

class PanelOutput {
public:
    explicit PanelOutput(PanelOptions options);

    // Reads the font and opens the live page. `warning` is set when the font is missing
    // (texts are then drawn as boxes); false with `error` when the page cannot listen.
    bool Start(std::string& warning, std::string& error);

    // One item the card dealt with (decoded null: refused by the splitter) and its line.
    void Observe(const Decoded* decoded, const CardState& state, const std::string& readable);

    // Draws the panel as it is now and writes it out.
    void Refresh(const CardState& state);

    std::string PageAddress() const;

private:
    PanelOptions options_;
    Unifont font_;
    PanelModel model_;
    std::deque<std::string> log_;  // the newest readable lines
    std::unique_ptr<LivePage> live_;
    LedFrame frame_;  // kept, so that each picture reuses the last one's memory
    Image image_;
};

}  // namespace cardsim::panel
