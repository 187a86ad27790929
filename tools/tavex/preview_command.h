// SPDX-License-Identifier: Apache-2.0
// tavex preview SUBCOMMAND [options] [arguments] --png FILE: what the subcommand would
// put on a panel, without a card. The command runs as usual against a stand-in card on
// this machine (preview_card.h), which takes its frames as the virtual card does; the
// panel is drawn by the virtual card's own renderer and written as a PNG file.
#pragma once

#include <string>
#include <vector>

namespace tavexcli {

// The words after "preview"; returns the exit status (0 drawn, 64 bad arguments, else
// the subcommand's).
int RunPreview(const std::vector<std::string>& words);

}  // namespace tavexcli
