// SPDX-License-Identifier: Apache-2.0
// What a result 1 stood for on the line, found out after the call: the library answers
// only 1, so the command tries the step that fails most often itself (opening the serial
// device, connecting to the card, listening on the server's port) and names the system's
// error with the device or address.
#pragma once

#include <string>

#include "line_selection.h"

namespace tavexcli {

// One line for the message after a call on `line` gave 1.
std::string ExplainFailure(const Line& line);

// Why this process cannot listen on the TCP port, in the system's words ("Address already
// in use"); empty when it can.
std::string ListenError(int port);

}  // namespace tavexcli
