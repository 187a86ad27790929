// SPDX-License-Identifier: Apache-2.0
#include "cardsim/panel/panel_output.h"

#include "cardsim/card_model.h"
#include "cardpanel/png_file.h"

namespace cardsim::panel {
namespace {

using cardpanel::EncodePng;
using cardpanel::ReplaceFile;

constexpr std::size_t kLogLines = 200;
constexpr long long kMaxPicturePixels = 1LL << 25;  // about 100 MB of pixels

}  // namespace

// The model reads options_, not the parameter, which has been moved from by then; this needs
// options_ declared before model_.
PanelOutput::PanelOutput(PanelOptions options) : options_(std::move(options)), model_(options_.config) {}

bool PanelOutput::Start(std::string& warning, std::string& error) {
    const long long side = options_.scale == 1 ? 1 : options_.scale;
    const long long pixels = options_.config.width * side * options_.config.height * side;
    if (pixels > kMaxPicturePixels) {
        error = "--panel " + std::to_string(options_.config.width) + "x" + std::to_string(options_.config.height) +
                " at --panel-scale " + std::to_string(options_.scale) + " makes a picture of " +
                std::to_string(pixels) + " pixels, more than " + std::to_string(kMaxPicturePixels) +
                "; choose a smaller scale";
        return false;
    }
    const std::string font = options_.fontPath.empty() ? Unifont::DefaultPath() : options_.fontPath;
    if (!font_.Load(font)) {
        warning =
            "no unifont glyphs in " + font +
            " (install Debian's unifont package, or name the .hex file with --panel-font); texts are drawn as boxes";
    }
    if (!options_.http.empty()) {
        live_ = std::make_unique<LivePage>();
        if (!live_->Start(options_.httpHost, options_.httpPort, error)) return false;
    }
    return true;
}

std::string PanelOutput::PageAddress() const {
    return options_.http.empty() ? std::string() : "http://" + options_.http + "/";
}

void PanelOutput::Observe(const Decoded* d, const CardState& state, const std::string& readable) {
    log_.push_back(readable);
    if (log_.size() > kLogLines) log_.pop_front();
    // Refused and ignored items leave the model alone but are still logged and redrawn.
    if (d && d->ok() && !d->ignored) model_.Apply(*d, state, PanelModel::Clock::now());
    Refresh(state);
}

void PanelOutput::Refresh(const CardState& state) {
    const PanelScene scene = model_.Compose(state, PanelModel::Clock::now());
    DrawLeds(scene, font_, frame_);
    std::vector<bool> overflow;
    for (const DrawnText& t : frame_.texts) overflow.push_back(t.overflow);
    const Json model = SceneToJson(scene, overflow);
    if (!options_.jsonPath.empty()) {
        const std::string text = framereader::Dump(model, 2) + "\n";
        ReplaceFile(options_.jsonPath, text.data(), text.size());
    }
    if (!options_.pngPath.empty()) {
        Paint(frame_, options_.scale, scene.listed, font_, image_);
        const std::vector<std::uint8_t> png = EncodePng(image_);
        ReplaceFile(options_.pngPath, png.data(), png.size());
    }
    if (live_) {
        // The page lists the values itself, beside the picture.
        Paint(frame_, options_.scale, {}, font_, image_);
        std::vector<std::uint8_t> png = EncodePng(image_);
        Json page = Json::object();
        page["model"] = model;
        Json& log = page["log"] = Json::array();
        for (const std::string& line : log_) log.push_back(line);
        live_->Publish(std::move(png), framereader::Dump(page));
    }
}

}  // namespace cardsim::panel
