// SPDX-License-Identifier: Apache-2.0
// Files the command reads itself (program descriptions) or checks before the library
// reads them (images). Opened without blocking and taken only when they are regular
// files: a named pipe would hold the open for ever, a device such as /dev/zero never ends.
#pragma once

#include <cstddef>
#include <string>

namespace tavexcli {

// The whole file, at most maxBytes of it. InputError 66 when it cannot be opened or is a
// directory; 65 when it is no regular file or holds more than maxBytes (found out before
// it is read). `what` names the file in the messages ("the program description").
std::string ReadInputFile(const std::string& path, std::size_t maxBytes, const std::string& what);

// InputError 66 naming `what` unless path is a regular file this process can open.
void CheckReadableFile(const std::string& path, const std::string& what);

}  // namespace tavexcli
