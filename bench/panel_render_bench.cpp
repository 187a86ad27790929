// SPDX-License-Identifier: Apache-2.0
// Drawing the virtual card's panel: a 512 x 256 full-colour panel whose program fills it
// with a picture and four texts, from the card's state to pixels (compose, LEDs, paint).
// The PNG encoding that follows is measured apart.
#include <benchmark/benchmark.h>

#include <random>

#include "cardsim/card_model.h"
#include "cardpanel/panel_model.h"
#include "cardpanel/panel_renderer.h"
#include "cardpanel/png_file.h"

namespace {

using namespace cardsim;

// Builds one fixed card state in memory and times its way to an image, with no card or network
// involved. DrawPanel repeats compose, LED drawing and painting in its loop, while EncodePanelPng
// does these once beforehand and times only the encoder. Both take the pixel scale, 1 or 4, as
// their argument and share one font.
constexpr int kWidth = 512, kHeight = 256;

const cardpanel::Unifont& Font() {
    static cardpanel::Unifont font;
    // The static initialiser makes the load run once, on the first call; later calls return the
    // font already in memory.
    static const bool loaded = font.Load(cardpanel::Unifont::DefaultPath());
    (void)loaded;
    return font;
}

Json Template(const std::string& uid, const char* kind, int x, int y, int w, int h) {
    Json t = Json::object();
    t["uid"] = uid;
    t["kind"] = kind;
    t["x"] = x;
    t["y"] = y;
    t["width"] = w;
    t["height"] = h;
    return t;
}

CardState FullPanelState() {
    CardState state;
    Json page = Json::object();
    page["start"] = "00:00";
    page["end"] = "24:00";
    // This reference points into page, so page gets no further keys while it is in use and is
    // moved away only after the last template is added.
    Json& templates = page["templates"] = Json::array();
    templates.push_back(Template("000000001", "8", 0, 0, kWidth, kHeight));
    ImageTransfer& picture = state.imageGroups["000000001"];
    picture.header["colour_mode"] = 2;
    picture.header["image_count"] = 1;
    picture.fragmentCount = picture.fragmentsReceived = 1;
    // A fixed seed gives the same noise in every run, so timings stay comparable.
    std::mt19937 random(7);
    // Three bits per pixel, packed: 512 x 256 x 3 / 8 = 49,152 bytes.
    picture.planes.resize(kWidth * kHeight * 3 / 8);
    for (auto& b : picture.planes) b = static_cast<std::uint8_t>(random());
    for (int i = 0; i < 4; ++i) {
        // Gives 000000010 to 000000013, which differ from the picture's 000000001. The same uid
        // links a template to its entry in contents.
        const std::string uid = "00000001" + std::to_string(i);
        // Two columns by two rows below y = 64: i = 3 gives x = 256, y = 160, and its height of 96
        // ends exactly at the panel's lower edge, 256.
        templates.push_back(Template(uid, "7", (i % 2) * 256, 64 + (i / 2) * 96, 256, 96));
        Json text = Json::object();
        text["text"] = "欢迎光临 Welcome, window " + std::to_string(i + 1) + " 请到十号窗口办理业务 thank you";
        state.contents[uid] = text;
    }
    Json pages = Json::array();
    pages.push_back(std::move(page));
    state.program["pages"] = std::move(pages);
    return state;
}

void DrawPanel(benchmark::State& bench) {
    const int scale = static_cast<int>(bench.range(0));
    const CardState state = FullPanelState();
    const cardpanel::PanelModel model({kWidth, kHeight, 2});
    // One moment is taken for all iterations, so every pass composes the panel for the same time.
    const auto now = cardpanel::PanelModel::Clock::now();
    const cardpanel::Unifont& font = Font();
    // As the card does: the frame and the image keep their memory from one picture to the next.
    cardpanel::LedFrame frame;
    cardpanel::Image image;
    for (auto _ : bench) {
        const cardpanel::PanelScene scene = model.Compose(state, now);
        cardpanel::DrawLeds(scene, font, frame);
        cardpanel::Paint(frame, scale, scene.listed, font, image);
        // Makes the pixels count as used, so the compiler cannot drop the drawing.
        benchmark::DoNotOptimize(image.rgb.data());
    }
}
BENCHMARK(DrawPanel)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void EncodePanelPng(benchmark::State& bench) {
    const int scale = static_cast<int>(bench.range(0));
    const CardState state = FullPanelState();
    const cardpanel::PanelModel model({kWidth, kHeight, 2});
    const cardpanel::PanelScene scene = model.Compose(state, cardpanel::PanelModel::Clock::now());
    // Rendering happens once, before the loop, so none of it enters the encoder's time.
    const cardpanel::Image image = cardpanel::Paint(cardpanel::DrawLeds(scene, Font()), scale, scene.listed, Font());
    for (auto _ : bench) benchmark::DoNotOptimize(cardpanel::EncodePng(image));
}
BENCHMARK(EncodePanelPng)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
