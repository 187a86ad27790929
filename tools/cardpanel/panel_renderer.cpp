// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/panel_renderer.h"

#include <algorithm>

#include "cardpanel/utf8.h"

namespace cardpanel {
namespace {

// The part of `r` on the panel.
Rect Clip(const Rect& r, int width, int height) {
    // Right and bottom edges are summed as long long so that a large position plus a large size
    // cannot overflow. For example, x -5 with width 20 gives x 0 and width 15.
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(r.x) + std::max(r.width, 0), width);
    const long long y1 = std::min<long long>(static_cast<long long>(r.y) + std::max(r.height, 0), height);
    // An empty result has both sizes 0, so callers need to test only the width.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

bool Inside(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

// Draws planes in which a 0 bit means lit. Each group holds one byte per plane for the same eight
// pixels, the first plane giving red, then green, then blue. Unlit pixels are written too, so a
// later picture covers an earlier one.
void DrawPicture(const ScenePicture& p, std::uint8_t panelMask, LedFrame& f) {
    const Rect visible = Clip(p.area, f.width, f.height);
    // The plane count also bounds the three-element array below, so other counts must not get past
    // this line.
    if (visible.width == 0 || p.area.width <= 0 || p.planeCount < 1 || p.planeCount > 3) return;
    const std::size_t planes = static_cast<std::size_t>(p.planeCount);
    const std::size_t pixels = static_cast<std::size_t>(p.area.width) * static_cast<std::size_t>(p.area.height);
    // The planes are one stream over the area's rows, eight pixels a group: walk it once.
    long long x = p.area.x, y = p.area.y;
    const long long right = static_cast<long long>(p.area.x) + p.area.width;
    const long long lastRow = static_cast<long long>(visible.y) + visible.height;
    // Rows are not padded to whole bytes: with an area 12 wide, the second group holds the last
    // four pixels of row 0 and the first four of row 1. The walk therefore starts at the area's
    // first pixel even if that is off the panel, and stops after the last visible row.
    for (std::size_t at = 0, group = 0; at < pixels && y < lastRow; at += 8, group += planes) {
        // A pixel the card never received stays dark (all bits 1).
        unsigned lit[3] = {0, 0, 0};
        for (std::size_t plane = 0; plane < planes; ++plane) {
            // Inverted so that 1 means lit from here on. The cast drops the high bits that ~ sets
            // when the byte is promoted to int.
            lit[plane] = group + plane < p.planes.size() ? static_cast<std::uint8_t>(~p.planes[group + plane]) : 0u;
        }
        // The leftmost pixel is the highest bit. `n` ends the loop, as `bit` is unsigned and wraps
        // after 0; the test against `pixels` ignores spare bits in the last group.
        for (unsigned bit = 7, n = 0; n < 8 && at + n < pixels; --bit, ++n) {
            if (y >= visible.y && x >= visible.x && x < visible.x + visible.width) {
                const unsigned colour =
                    ((lit[0] >> bit) & 1) | (((lit[1] >> bit) & 1) << 1) | (((lit[2] >> bit) & 1) << 2);
                // Colours the panel lacks are removed, so a purely green pixel is dark on a
                // single-colour panel. DrawText differs and falls back to red.
                f.colour[static_cast<std::size_t>(y * f.width + x)] = static_cast<std::uint8_t>(colour & panelMask);
            }
            // Wraps at the area's own right edge, not the visible one; otherwise a picture that is
            // cut off would be sheared.
            if (++x == right) {
                x = p.area.x;
                ++y;
            }
        }
    }
}

// A small triangle in the area's bottom-right corner.
void DrawOverflowMark(const Rect& area, LedFrame& f) {
    const Rect visible = Clip(area, f.width, f.height);
    for (int up = 0; up < 4; ++up) {
        for (int left = 0; left < 4 - up; ++left) {
            // Measured from the full area's corner, in rows of 4, 3, 2 and 1 cells. If that corner
            // lies off the panel, the cells out there are skipped, not moved inward.
            const int x = area.x + area.width - 1 - left, y = area.y + area.height - 1 - up;
            if (Inside(visible, x, y)) f.mark[static_cast<std::size_t>(y * f.width + x)] = 1;
        }
    }
}

// Returns whether some of the text is cut off or missing. The runs flow on from one another, so a
// new run changes only the colour and continues at the same position.
bool DrawText(const SceneText& t, const Unifont& font, std::uint8_t panelMask, LedFrame& f) {
    const Rect& area = t.area;
    const Rect visible = Clip(area, f.width, f.height);
    const long long right = static_cast<long long>(area.x) + area.width;
    const long long bottom = static_cast<long long>(area.y) + area.height;
    bool overflow = t.moreThanShown;
    long long x = area.x, y = area.y;
    for (const TextRun& run : t.runs) {
        // A colour the panel lacks shows in the one colour every panel has.
        std::uint8_t colour = run.colour & panelMask;
        if (colour == 0) colour = kRed;
        for (const char32_t code : DecodeUtf8(run.utf8)) {
            // Tested only when another character is waiting, so a line break at the very end of a
            // text that fits is no overflow.
            if (y >= bottom) return true;
            if (code == U'\n') {
                x = area.x;
                y += kGlyphHeight;
                continue;
            }
            if (code < 0x20 || code == 0x7F) continue;
            const Glyph& glyph = font.Find(code);
            // Characters wrap onto the next row of the area, as a card's built-in font does.
            if (x + glyph.width > right && x > area.x) {
                x = area.x;
                y += kGlyphHeight;
                if (y >= bottom) return true;
            }
            if (x + glyph.width > right || y + kGlyphHeight > bottom) overflow = true;
            for (int gy = 0; gy < kGlyphHeight; ++gy) {
                const long long py = y + gy;
                if (py < visible.y || py >= visible.y + visible.height) continue;
                for (int gx = 0; gx < glyph.width; ++gx) {
                    const long long px = x + gx;
                    // Only set dots are written, so a picture behind the text shows through
                    // between the strokes.
                    if (px < visible.x || px >= visible.x + visible.width || !glyph.dot(gx, gy)) continue;
                    f.colour[static_cast<std::size_t>(py * f.width + px)] = colour;
                }
            }
            x += glyph.width;
        }
    }
    return overflow;
}

}  // namespace

// The set of primary colours the panel has. Red is in each of them, which is why DrawText can fall
// back to it.
std::uint8_t PanelColourMask(int colourMode) {
    return colourMode == 2 ? kRed | kGreen | kBlue : colourMode == 1 ? kRed | kGreen : kRed;
}

Rgb LitColour(std::uint8_t colour, int brightness) {
    // Level 0 is faint but still lit; 15 and above are full.
    const int level = brightness < 0 ? 15 : std::min(brightness, 15);
    // Maps levels 0 to 15 onto 48 to 255 with integer division: level 7 gives 48 + 96 = 144. A
    // negative level, meaning none was set, counts as full.
    const auto v = static_cast<std::uint8_t>(48 + (255 - 48) * level / 15);
    return {static_cast<std::uint8_t>(colour & kRed ? v : 0), static_cast<std::uint8_t>(colour & kGreen ? v : 0),
            static_cast<std::uint8_t>(colour & kBlue ? v : 0)};
}

LedFrame DrawLeds(const PanelScene& scene, const Unifont& font) {
    LedFrame f;
    DrawLeds(scene, font, f);
    return f;
}

// Resets every field of `f`, so one frame can be passed in again and again and its buffers reused.
void DrawLeds(const PanelScene& scene, const Unifont& font, LedFrame& f) {
    f.texts.clear();
    // The limits keep the buffers non-empty and at no more than 4096 * 4096 cells, so the index y
    // * width + x fits in an int.
    f.width = std::clamp(scene.width, 1, 4096);
    f.height = std::clamp(scene.height, 1, 4096);
    f.on = scene.on;
    f.brightness = scene.brightness;
    const std::size_t count = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
    f.colour.assign(count, 0);
    f.mark.assign(count, 0);
    const std::uint8_t mask = PanelColourMask(scene.colourMode);
    // All pictures come before all texts, so text lies on top. Within each list, later entries
    // cover earlier ones.
    for (const ScenePicture& p : scene.pictures) DrawPicture(p, mask, f);
    for (const SceneText& t : scene.texts) {
        const bool overflow = DrawText(t, font, mask, f);
        if (overflow) DrawOverflowMark(t.area, f);
        // One entry per text in the scene's order, so the overflow flags can be matched to the
        // scene by index.
        f.texts.push_back({t.what, t.area, overflow});
    }
    f.outlines = scene.outlines;
}

namespace {

// Drops points outside the image, which lets the outlines and the list draw without checking
// bounds themselves.
void Put(Image& image, int x, int y, const Rgb& c) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    std::uint8_t* p =
        image.rgb.data() +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
}

// Per pixel row of a dot: the first and one-past-last lit column.
std::vector<std::pair<int, int>> DotSpans(int scale) {
    // The dot is one pixel smaller than its cell, which leaves a dark gap between LEDs. At scale 5
    // it is 4 wide with radius 1.85, and the rows become 1-3, 0-4, 0-4 and 1-3.
    const int size = scale - 1;
    const double centre = size / 2.0, radius = 0.45 * size + 0.05;
    std::vector<std::pair<int, int>> spans;
    for (int y = 0; y < size; ++y) {
        // A row without lit columns would come out as `size` to 0, which the drawing loop treats
        // as empty.
        int first = size, last = -1;
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - centre, dy = y + 0.5 - centre;
            if (dx * dx + dy * dy <= radius * radius || size <= 2) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        spans.emplace_back(first, last + 1);
    }
    return spans;
}

constexpr int kListWidth = 720;

// The listed lines cut to the list's width; a continued line is indented.
std::vector<std::vector<char32_t>> WrapList(const std::vector<std::string>& listed, const Unifont& font) {
    std::vector<std::vector<char32_t>> lines;
    for (const std::string& text : listed) {
        std::vector<char32_t> line;
        int width = 0;
        for (const char32_t code : DecodeUtf8(text)) {
            if (code < 0x20) continue;
            const int w = font.Find(code).width;
            // Lines break between any two characters, not at words. A line that is still empty
            // takes its glyph regardless of width, so each step makes progress.
            if (width + w > kListWidth && !line.empty()) {
                lines.push_back(std::move(line));
                line = {U' ', U' ', U' ', U' '};
                width = 4 * font.Find(U' ').width;
            }
            line.push_back(code);
            width += w;
        }
        // Also runs for an empty text, so every listed entry takes up at least one line.
        lines.push_back(std::move(line));
    }
    return lines;
}

void WriteList(Image& image, int left, const std::vector<std::vector<char32_t>>& lines, const Unifont& font) {
    // The top margin and the line step are repeated in Paint's image height; change them together,
    // or the last lines are cut off.
    int y = 8;
    for (const auto& line : lines) {
        int x = left;
        for (const char32_t code : line) {
            const Glyph& g = font.Find(code);
            for (int gy = 0; gy < kGlyphHeight; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.dot(gx, gy)) Put(image, x + gx, y + gy, kListText);
            x += g.width;
        }
        y += kGlyphHeight + 2;
    }
}

// Measures the wrapped lines so that the image is only as wide as its longest line needs, not
// always the full list width.
int ListWidth(const std::vector<std::vector<char32_t>>& lines, const Unifont& font) {
    int widest = 0;
    for (const auto& line : lines) {
        int w = 0;
        for (const char32_t code : line) w += font.Find(code).width;
        widest = std::max(widest, w);
    }
    return widest;
}

}  // namespace

Image Paint(const LedFrame& frame, int scale, const std::vector<std::string>& listed, const Unifont& font) {
    Image image;
    Paint(frame, scale, listed, font, image);
    return image;
}

// Scale 1 gives one pixel per LED, without dots, outlines or list. Larger scales draw round dots
// with the outlines over them and the list to the right. `f.colour` and `f.mark` must hold width *
// height entries, as DrawLeds leaves them.
void Paint(const LedFrame& f, int scale, const std::vector<std::string>& listed, const Unifont& font, Image& image) {
    scale = std::clamp(scale, 1, 32);
    // The extra pixel makes room for an outline along the far edge: 192 LEDs at scale 5 end at
    // pixel 960, so the image is 961 wide.
    const int panelWidth = scale == 1 ? f.width : f.width * scale + 1;
    const int panelHeight = scale == 1 ? f.height : f.height * scale + 1;
    const bool list = scale > 1 && !listed.empty();
    const auto lines = list ? WrapList(listed, font) : std::vector<std::vector<char32_t>>{};
    const int listLeft = panelWidth + 16;
    image.width = list ? listLeft + ListWidth(lines, font) + 8 : panelWidth;
    image.height =
        list ? std::max(panelHeight, 8 + static_cast<int>(lines.size()) * (kGlyphHeight + 2) + 6) : panelHeight;
    // Zero fills the image with black, which stays visible in the gaps between dots and behind the
    // list.
    image.rgb.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3, 0);

    Rgb lit[8];
    // The eight possible colours are worked out once per call, since brightness is the same for
    // the whole frame.
    for (std::uint8_t c = 0; c < 8; ++c) lit[c] = c == 0 ? kUnlit : LitColour(c, f.brightness);
    auto ledColour = [&](std::size_t i) -> const Rgb& {
        // Tested before the mark, so a dark panel shows no overflow marks either.
        if (!f.on) return kUnlit;
        if (f.mark[i]) return kOverflowMark;
        return lit[f.colour[i] & 7];
    };

    if (scale == 1) {
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) Put(image, x, y, ledColour(static_cast<std::size_t>(y * f.width + x)));
        return;
    }

    const auto spans = DotSpans(scale);
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * f.width + x);
            const Rgb& c = ledColour(i);
            const bool square = f.on && f.mark[i];  // the mark fills its cells: it is not an LED
            // Written through a pointer without Put's bounds test, so it depends on the image size
            // computed above from the same frame and scale.
            std::uint8_t* cell = image.rgb.data() + static_cast<std::size_t>(DotOrigin(y, scale)) * stride +
                                 static_cast<std::size_t>(DotOrigin(x, scale)) * 3;
            for (int dy = 0; dy < scale - 1; ++dy) {
                const int first = square ? 0 : spans[static_cast<std::size_t>(dy)].first;
                const int end = square ? scale - 1 : spans[static_cast<std::size_t>(dy)].second;
                std::uint8_t* p = cell + static_cast<std::size_t>(dy) * stride + static_cast<std::size_t>(first) * 3;
                for (int dx = first; dx < end; ++dx, p += 3) {
                    p[0] = c[0];
                    p[1] = c[1];
                    p[2] = c[2];
                }
            }
        }
    }
    if (f.on) {
        for (const Rect& r : f.outlines) {
            // Clipping first makes the outline of an area that reaches past the panel run along
            // the panel's edge, and keeps it out of the list.
            const Rect v = Clip(r, f.width, f.height);
            if (v.width == 0) continue;
            const int left = v.x * scale, right = (v.x + v.width) * scale;
            const int top = v.y * scale, bottom = (v.y + v.height) * scale;
            // Both ends are included, so the right and bottom lines fall on the boundary after the
            // area's last LED and the corners close.
            for (int px = left; px <= right; ++px) {
                Put(image, px, top, kOutline);
                Put(image, px, bottom, kOutline);
            }
            for (int py = top; py <= bottom; ++py) {
                Put(image, left, py, kOutline);
                Put(image, right, py, kOutline);
            }
        }
    }
    if (list) WriteList(image, listLeft, lines, font);
}

}  // namespace cardpanel
