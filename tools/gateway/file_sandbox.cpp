// SPDX-License-Identifier: Apache-2.0
#include "file_sandbox.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "arguments.h"
#include "program_file.h"

namespace tavexgw {
namespace {

// Confines the files a command may name to one directory and strips that directory's path from
// messages. Prepare replaces each word after "--" with the real path that Resolve finds, and for a
// program description it also checks the pictures named in it. root_ is resolved once at
// construction, and Inside compares resolved paths against it, so an empty root_ admits nothing.
constexpr std::size_t kMaxQuoted = 40;

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    // realpath needs a buffer of PATH_MAX bytes and fails for a path that does not exist, so an
    // empty return means "missing or unreadable".
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace

// A directory that cannot be resolved leaves root_ empty too, and Prepare then refuses file
// commands as if none had been given.
FileSandbox::FileSandbox(const std::string& dir) : root_(dir.empty() ? std::string() : RealPath(dir)) {}

bool FileSandbox::Inside(const std::string& path) const {
    // The slash test keeps siblings out: with root_ "/srv/files", the path "/srv/files2/a" shares
    // the prefix but has "2" where the slash must be. The size test excludes the directory itself.
    return !root_.empty() && path.size() > root_.size() + 1 && path.compare(0, root_.size(), root_) == 0 &&
           path[root_.size()] == '/';
}

bool FileSandbox::Resolve(const std::string& name, std::string& path, std::string& error) const {
    const std::filesystem::path given(name);
    if (name.empty() || given.is_absolute()) {
        error = "\"" + name.substr(0, kMaxQuoted) + "\" is not a file name relative to the gateway's files";
        return false;
    }
    // Compared part by part, so "a..b" passes, while "x/../y" is refused although it would stay
    // inside.
    for (const auto& part : given) {
        if (part == "..") {
            error = "\"" + name.substr(0, kMaxQuoted) + "\" leaves the gateway's files (\"..\")";
            return false;
        }
    }
    // Links are followed here, so Inside judges the file finally reached and not the name given.
    path = RealPath(root_ + "/" + name);
    if (path.empty()) {
        error = "cannot read " + name.substr(0, kMaxQuoted) + " (not among the gateway's files)";
        return false;
    }
    if (!Inside(path)) {
        error = name.substr(0, kMaxQuoted) + " leads out of the gateway's files (a symbolic link)";
        return false;
    }
    return true;
}

bool FileSandbox::Prepare(const std::string& command, std::vector<std::string>& words, std::string& error) const {
    if (root_.empty()) {
        error = "this gateway takes no file commands (it was started without --files DIR)";
        return false;
    }
    auto arg = words.begin();
    while (arg != words.end() && *arg != "--") ++arg;
    if (arg != words.end()) ++arg;
    // Words are replaced in place, so after a failure the earlier ones are already rewritten and
    // the list must not be run.
    for (; arg != words.end(); ++arg) {
        std::string path;
        if (!Resolve(*arg, path, error)) return false;
        *arg = path;
        if (command != "program") continue;
        // The pictures a description names are read too: each must be ours as well.
        try {
            const tavexcli::ProgramDescription program = tavexcli::ReadProgramFile(path);
            for (const auto& page : program.pages) {
                for (const auto& area : page.areas) {
                    for (const auto& t : area.templates) {
                        if (t.kind != tavexcli::ProgramTemplate::Kind::Images) continue;
                        std::size_t start = 0;
                        for (;;) {
                            const std::size_t comma = t.text.find(',', start);
                            // For the last picture `comma` is npos and the length is cut to what
                            // remains: "a.bmp,b.bmp" gives "a.bmp", then "b.bmp". An empty piece
                            // has no real path and is refused.
                            const std::string picture = t.text.substr(start, comma - start);
                            if (!Inside(RealPath(picture))) {
                                error = Tell(path) + ": the picture " + Tell(picture) +
                                        " is not among the gateway's files";
                                return false;
                            }
                            if (comma == std::string::npos) break;
                            start = comma + 1;
                        }
                    }
                }
            }
        } catch (const tavexcli::InputError& e) {
            error = Tell(e.what());
            return false;
        }
    }
    return true;
}

std::string FileSandbox::Tell(const std::string& message) const {
    std::string text = message;
    if (!root_.empty()) {
        const std::string prefix = root_ + "/";
        for (std::size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
    }
    // Whatever a quote holds came from a file: at most kMaxQuoted characters of it.
    std::string out;
    bool quoted = false;
    std::size_t inQuote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // The dots are added at the closing quote, and only when something was left out;
            // exactly 40 bytes pass unmarked.
            if (quoted && inQuote > kMaxQuoted) out += "...";
            quoted = !quoted;
            inQuote = 0;
            out += c;
            continue;
        }
        if (quoted && ++inQuote > kMaxQuoted) continue;
        // Not inside a character of several bytes either.
        if (quoted && inQuote == kMaxQuoted) {
            // Counting is by byte. If the 40th byte begins a UTF-8 character, its continuation
            // bytes (top bits 10) are copied uncounted, so the cut falls between characters.
            out += c;
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) out += text[++i];
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace tavexgw
