// SPDX-License-Identifier: Apache-2.0
// Reads back what a virtual card started with --panel-png / --panel-json wrote, and the
// glyphs of the font it draws with, for the panel tests.
#pragma once

#include <png.h>

#include <optional>
#include <string>

#include "cardpanel/panel_renderer.h"
#include "cardpanel/unifont.h"

namespace cardsim::test {

inline std::optional<cardpanel::Image> ReadPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    png.format = PNG_FORMAT_RGB;
    cardpanel::Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

// The font the card reads, or nothing where Debian's unifont is not installed.
inline const cardpanel::Unifont* TestFont() {
    static cardpanel::Unifont font;
    static const bool loaded = font.Load(cardpanel::Unifont::DefaultPath());
    return loaded ? &font : nullptr;
}

}  // namespace cardsim::test
