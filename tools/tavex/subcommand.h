// SPDX-License-Identifier: Apache-2.0
// One operator task of the tavex command: its name, help, options, the lines it is
// offered on, and how it turns checked arguments into the library calls it makes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "arguments.h"
#include "line_selection.h"

namespace tavexcli {

// The frames a call sends, their sizes in bytes in sending order, as far as the command
// can tell beforehand (for the progress bar); empty for a call of one frame.
struct FramePlan {
    std::vector<std::size_t> frameBytes;
};

// The library calls of one invocation, made after every argument has been checked;
// returns the library's result.
struct Send {
    Send() = default;
    template <typename Call>
    requires(std::is_invocable_r_v<int, Call&> && !std::is_same_v<std::decay_t<Call>, Send>)
        Send(Call call, FramePlan frames = {})
        : call(std::move(call)), plan(std::move(frames)) {}

    int operator()() const { return call(); }

    std::function<int()> call;
    FramePlan plan;
};

struct Subcommand {
    std::string name;
    std::string synopsis;  // "text [options] TEXT..."
    std::string summary;   // one line for the list of subcommands
    std::string details;   // what it does and its own options, for --help
    std::vector<OptionSpec> options;
    unsigned lines;  // LineSet
    // Checks the arguments (UsageError on any mistake) and returns the calls to make.
    std::function<Send(const Arguments&, const Line&)> prepare;
};

// Every subcommand, in the order --help lists them.
const std::vector<Subcommand>& Subcommands();

// The groups, one file each.
void AddDeviceCommands(std::vector<Subcommand>& out);     // play stop page brightness relay clock datetime
void AddTextCommands(std::vector<Subcommand>& out);       // text value voice line coord
void AddBarScreenCommands(std::vector<Subcommand>& out);  // bar-text bar-settings
void AddPictureCommands(std::vector<Subcommand>& out);    // images program
void AddServerCommands(std::vector<Subcommand>& out);     // cards
void AddPreviewCommand(std::vector<Subcommand>& out);     // preview (run by the tavex command itself)

// IP addresses of the cards connected to the card server, in the order they connected.
std::vector<std::string> ConnectedCards();

}  // namespace tavexcli
