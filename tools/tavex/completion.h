// SPDX-License-Identifier: Apache-2.0
// Shell completion for tavex, written from the subcommand table so that it always knows
// every subcommand and option the program does (tavex --completion bash|zsh; the build
// installs both).
#pragma once

#include <string>

namespace tavexcli {

// The completion script for "bash" or "zsh"; empty for any other shell.
std::string CompletionScript(const std::string& shell);

}  // namespace tavexcli
