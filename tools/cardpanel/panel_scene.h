// SPDX-License-Identifier: Apache-2.0
// What the panel shows at one moment, in LED coordinates: texts in areas, pictures as
// the planes the card received, area outlines, and the display values that have no
// meaning the virtual card could draw (listed beside the picture instead).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardpanel {

// An LED's colour as three bits, one per plane.
inline constexpr std::uint8_t kRed = 1, kGreen = 2, kBlue = 4;
inline constexpr std::uint8_t kYellow = kRed | kGreen;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct TextRun {
    std::string utf8;
    std::uint8_t colour = kRed;
};

struct SceneText {
    std::string what;  // "internal text", "bar-screen text", ...
    Rect area;         // the text is clipped to it
    std::vector<TextRun> runs;
    bool moreThanShown = false;  // part of the content is not on show (later screens)
};

// Pixels as the card received them: groups of eight pixels, one byte per plane each
// (red, green, blue), row-major over the area; a pixel's component is lit where its bit is 0.
struct ScenePicture {
    std::string what;
    Rect area;
    int planeCount = 1;
    std::vector<std::uint8_t> planes;
};

struct PanelScene {
    int width = 192;
    int height = 64;
    int colourMode = 0;  // 0 single (red), 1 double (red, green), 2 full
    bool on = true;
    int brightness = -1;  // level from the brightness command; -1 none received
    std::string showing;  // one line: what the panel shows
    std::vector<Rect> outlines;
    std::vector<ScenePicture> pictures;  // drawn first
    std::vector<SceneText> texts;        // drawn over the pictures
    std::vector<std::string> listed;     // display values without a drawable meaning
};

}  // namespace cardpanel
