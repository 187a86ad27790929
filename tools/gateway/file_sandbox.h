// SPDX-License-Identifier: Apache-2.0
// The one directory whose files broker clients may name (`--files DIR`): `images` and
// `program` commands read only files under it, named relative to it. An absolute path,
// a ".." and a symbolic link that leads out of it are refused, and so are the pictures
// a program description names outside it. What the gateway says about a file names it
// relative to the directory and quotes at most 40 characters of its content.
#pragma once

#include <string>
#include <vector>

namespace tavexgw {

class FileSandbox {
public:
    explicit FileSandbox(const std::string& dir);  // empty: no file commands at all

    // True for the commands that name files.
    static bool NamesFiles(const std::string& command) { return command == "images" || command == "program"; }

    // Rewrites the file arguments of such a command (its words after "--") to paths under
    // the directory; false with `error` set when one is not allowed or not there.
    bool Prepare(const std::string& command, std::vector<std::string>& words, std::string& error) const;

    // A message about the command made fit for the broker: paths relative to the
    // directory, quoted content cut to 40 characters.
    std::string Tell(const std::string& message) const;

private:
    bool Resolve(const std::string& name, std::string& path, std::string& error) const;
    bool Inside(const std::string& path) const;

    std::string root_;  // the directory, symbolic links resolved; empty when none was given
};

}  // namespace tavexgw
