// SPDX-License-Identifier: Apache-2.0
// Turns a scene into pixels without any window system: first into one colour per LED
// (texts in unifont, pictures from their planes, reduced to the panel's colours), then
// into an image of round dots on a dark background.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cardpanel/panel_scene.h"
#include "cardpanel/unifont.h"

namespace cardpanel {

using Rgb = std::array<std::uint8_t, 3>;

inline constexpr Rgb kBackground{0, 0, 0};        // between the dots
inline constexpr Rgb kUnlit{24, 24, 24};          // an LED that is dark
inline constexpr Rgb kOutline{70, 90, 150};       // area edges, in the gaps between dots
inline constexpr Rgb kOverflowMark{255, 140, 0};  // no LED can show this: a text does not fit
inline constexpr Rgb kListText{200, 200, 200};

// The colour bits every LED may show on a panel of this colour mode.
std::uint8_t PanelColourMask(int colourMode);

// A lit LED's colour at a brightness level (-1: none set, full brightness).
Rgb LitColour(std::uint8_t colour, int brightness);

struct DrawnText {
    std::string what;
    Rect area;
    bool overflow = false;
};

struct LedFrame {
    int width = 0;
    int height = 0;
    bool on = true;
    int brightness = -1;
    std::vector<std::uint8_t> colour;  // per LED, row-major; 0 dark
    std::vector<std::uint8_t> mark;    // per LED: 1 under the overflow mark
    std::vector<Rect> outlines;
    std::vector<DrawnText> texts;  // in the scene's order

    std::uint8_t at(int x, int y) const { return colour[static_cast<std::size_t>(y * width + x)]; }
};

// Into `frame`, whose buffers are reused: the card draws after every command.
void DrawLeds(const PanelScene& scene, const Unifont& font, LedFrame& frame);
LedFrame DrawLeds(const PanelScene& scene, const Unifont& font);

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row 0 at the top

    Rgb pixel(int x, int y) const {
        const std::size_t at =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};

// Scale 1: one image pixel per LED and nothing else. Scale N > 1: each LED a dot of
// N - 1 pixels across with a one-pixel gap around it, area outlines in the gaps, and
// the listed values written to the right of the panel.
void Paint(const LedFrame& frame, int scale, const std::vector<std::string>& listed, const Unifont& font, Image& image);
Image Paint(const LedFrame& frame, int scale, const std::vector<std::string>& listed, const Unifont& font);

// Where LED (x, y)'s dot starts at a scale (its top-left pixel).
inline int DotOrigin(int led, int scale) { return scale == 1 ? led : led * scale + 1; }

}  // namespace cardpanel
