// SPDX-License-Identifier: Apache-2.0
// The virtual card's panel options: its size and colours, and where the picture goes.
#pragma once

#include <string>

#include "cardsim/card_model.h"

namespace cardsim::panel {

struct PanelOptions {
    PanelConfig config;
    int scale = 4;         // image pixels per LED
    std::string pngPath;   // --panel-png
    std::string jsonPath;  // --panel-json
    std::string http;      // --http ADDR:PORT
    std::string httpHost;
    int httpPort = 0;
    std::string fontPath;  // --panel-font; empty: where Debian's unifont package puts it

    bool wanted() const { return !pngPath.empty() || !jsonPath.empty() || !http.empty(); }
};

// Reads the option at argv[i] (and its value, advancing i): 1 when it was a panel option,
// 0 when it is none, -1 when its value is bad (`error` says why).
int ParsePanelOption(int argc, char** argv, int& i, PanelOptions& options, std::string& error);

}  // namespace cardsim::panel
