// SPDX-License-Identifier: Apache-2.0
// What the virtual card's panel shows, kept up to date by every command the card
// accepts. The rules (how the README explains the picture):
// - The program shows its page on show: the one a show-page command chose, otherwise the
//   first whose time range holds the card's clock. Each area shows its first template's
//   material; the card's other values are listed.
// - Immediate content takes the panel over on an otherwise dark panel: an internal text
//   that is not a template's material (in an area of the size it names, at the top-left;
//   a batch one below the other), the collected values (one row each), coordinate texts
//   (at their positions; consecutive ones add up), a bar-screen or window text and a
//   queue-calling line (at the top-left).
// - A show-page, start-playing or new program index returns to the program. A multimedia
//   picture in the long form (which names its area) lies over the panel until then; the
//   short form names no area and is only listed.
// - Stop playing turns the panel dark, start playing on; brightness dims it.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cardpanel/card_state.h"
#include "cardpanel/card_reading.h"
#include "framereader/json.h"
#include "cardpanel/panel_scene.h"

namespace cardpanel {

struct PanelConfig {
    int width = 192;
    int height = 64;
    int colourMode = 0;  // 0 single, 1 double, 2 full
};

class PanelModel {
public:
    using Clock = std::chrono::system_clock;

    explicit PanelModel(PanelConfig config) : config_(config) {}

    // A frame the card accepted, after its effects changed `state`; `now` is when.
    void Apply(const Decoded& decoded, const CardState& state, Clock::time_point now);

    // The picture for this moment: `now` drives the card's clock, and with it the page.
    PanelScene Compose(const CardState& state, Clock::time_point now) const;

    const PanelConfig& config() const { return config_; }

private:
    void TakeOver(std::string what, std::vector<SceneText> texts, std::vector<std::string> listed);
    void ReturnToProgram();
    void ComposeProgram(const CardState& state, Clock::time_point now, PanelScene& scene) const;
    void ComposeMultimedia(const CardState& state, PanelScene& scene) const;

    PanelConfig config_;
    bool on_ = true;
    int brightness_ = -1;
    bool immediate_ = false;
    std::string immediateWhat_;
    std::vector<SceneText> immediateTexts_;
    std::vector<std::string> immediateListed_;
    std::optional<int> chosenPage_;  // 1-based, from a show-page command
    bool multimedia_ = false;
    std::map<std::string, std::string> dateTimeItems_;  // outside a program, by UID: listed only
    std::string clockText_;                             // the card's clock as last set
    Clock::time_point clockSetAt_{};
};

// The card's clock: the time last set plus the time since, or the host's clock when it
// was never set. Minutes since midnight.
int CardMinuteOfDay(const std::string& clockText, PanelModel::Clock::time_point setAt,
                    PanelModel::Clock::time_point now);

// Whether "HH:MM" to "HH:MM" holds a minute of the day (an end at or before the start
// runs past midnight; "24:00" is the day's end).
bool TimeRangeHolds(const std::string& start, const std::string& end, int minuteOfDay);

// The scene as JSON, with each drawn text's overflow, for --panel-json and the live page.
Json SceneToJson(const PanelScene& scene, const std::vector<bool>& overflow);

}  // namespace cardpanel
