// SPDX-License-Identifier: Apache-2.0
// The card's model lives in a library of its own (tools/cardpanel), so that the demo
// window's panel preview reads frames and draws the panel exactly as the card does: what
// a card keeps, what each frame changes, what its panel shows. The card's code speaks
// its names.
#pragma once

#include "cardpanel/card_reading.h"
#include "cardpanel/card_state.h"
#include "cardpanel/panel_model.h"
#include "cardpanel/panel_renderer.h"
#include "cardpanel/unifont.h"

namespace cardsim {

using cardpanel::CardState;
using cardpanel::Decoded;
using cardpanel::DecodeFrame;
using cardpanel::DecodeOptions;
using cardpanel::ImageTransfer;
using cardpanel::RelayState;
using cardpanel::ReplyShape;
using cardpanel::TakeFrame;
using cardpanel::WriteStateFile;
using framereader::FormName;
using framereader::FrameForm;
using framereader::FrameSplitter;
using framereader::Hex;
using framereader::HexByte;
using framereader::Json;
using framereader::Member;
using framereader::SplitItem;
namespace commands = framereader::commands;
namespace replies = framereader::replies;
namespace rs485_codes = framereader::rs485_codes;
namespace bar_screen_codes = framereader::bar_screen_codes;
namespace content_kinds = framereader::content_kinds;

}  // namespace cardsim

namespace cardsim::panel {

using cardpanel::DrawLeds;
using cardpanel::DrawnText;
using cardpanel::Image;
using cardpanel::LedFrame;
using cardpanel::Paint;
using cardpanel::PanelConfig;
using cardpanel::PanelModel;
using cardpanel::PanelScene;
using cardpanel::SceneToJson;
using cardpanel::Unifont;

}  // namespace cardsim::panel
