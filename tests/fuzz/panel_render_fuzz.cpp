// SPDX-License-Identifier: Apache-2.0
// Feeds arbitrary bytes to the virtual card as a line would, with its panel watching:
// every accepted frame updates the panel model, which is then composed, drawn and painted,
// so that no frame the card accepts can break the picture.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cardsim/card_model.h"
#include "cardpanel/panel_model.h"
#include "cardpanel/panel_renderer.h"
#include "cardpanel/png_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cardsim;
    if (size < 3) return 0;
    static cardpanel::Unifont font;
    static const bool loaded = font.Load(cardpanel::Unifont::DefaultPath());
    (void)loaded;  // without the font every character is a box: the layout still runs
    // The first three bytes choose the panel; the rest is the line's byte stream.
    cardpanel::PanelConfig config;
    config.width = 1 + data[0];
    config.height = 1 + data[1] % 128;
    config.colourMode = data[2] % 3;
    const int scale = 1 + (data[2] / 3) % 4;
    data += 3;
    size -= 3;

    cardpanel::PanelModel model(config);
    CardState state;
    DecodeOptions options;
    options.anyAddress = true;
    FrameSplitter splitter;
    std::vector<SplitItem> items;
    splitter.Feed(data, size, items);
    splitter.Flush(items);
    // A fixed moment keeps a run repeatable; the clock check still moves the card's clock.
    const auto now = cardpanel::PanelModel::Clock::time_point(std::chrono::seconds(1700000000));
    cardpanel::Image image;
    for (const auto& item : items) {
        if (item.isError) continue;
        const Decoded d = DecodeFrame(item.form, item.bytes, options);
        if (!d.ok() || d.ignored) continue;
        for (const auto& effect : d.effects) effect(state);
        model.Apply(d, state, now);
        const cardpanel::PanelScene scene = model.Compose(state, now);
        const cardpanel::LedFrame frame = cardpanel::DrawLeds(scene, font);
        image = cardpanel::Paint(frame, scale, scene.listed, font);
        (void)framereader::Dump(cardpanel::SceneToJson(scene, {}));
    }
    (void)cardpanel::EncodePng(image);
    return 0;
}
