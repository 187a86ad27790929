// SPDX-License-Identifier: Apache-2.0
// PNG bytes of a painted panel, and files replaced whole so that a reader never sees
// half of one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cardpanel/panel_renderer.h"

namespace cardpanel {

// Empty on failure. Fast compression: the picture is written after every command.
std::vector<std::uint8_t> EncodePng(const Image& image);

// Writes PATH.tmp, then renames it to PATH. false on failure.
bool ReplaceFile(const std::string& path, const void* bytes, std::size_t size);

}  // namespace cardpanel
