// SPDX-License-Identifier: Apache-2.0
// The gateway's files: what broker clients may name, and what they are told about them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "file_sandbox.h"
#include "gateway/fleet.h"

namespace tavexgw {
namespace {

using Words = std::vector<std::string>;

// Checks which names Prepare accepts for a command's file arguments, and what the refusals and
// Tell's shortened messages give away. Real temporary directories stand on both sides of the
// boundary, so a refused name can point at a file that exists. Each case gets fresh words, because
// an accepted name is rewritten in place.
TEST(FileSandbox, OnlyFilesUnderTheDirectoryAreRead) {
    tavex::test::TempDir outside;
    tavex::test::TempDir dir;
    const std::string secret = outside.File("secret.txt", "root:*:20228:0:99999:7:::\n");
    std::filesystem::create_directory(dir.path() + "/pics");
    dir.File("pics/a.bmp", "BM");
    dir.File("show.txt", "page 1 00:00 24:00\narea 0 0 64 32\nimages pics/a.bmp\n");
    // TempDir puts both directories in the same temporary folder, so "../<outside>/secret.txt"
    // really reaches the secret; the refusal can't come from a missing file.
    dir.File("sneaky.txt", "page 1 00:00 24:00\narea 0 0 64 32\nimages ../" +
                               std::filesystem::path(outside.path()).filename().string() + "/secret.txt\n");
    std::filesystem::create_symlink(secret, dir.path() + "/link.bmp");
    const FileSandbox files(dir.path());
    struct Case {
        const char* command;
        std::string name;
        bool ok;
        const char* says;
    };
    const Case cases[] = {
        {"images", "pics/a.bmp", true, ""},
        {"program", "show.txt", true, ""},
        {"images", secret, false, "is not a file name relative"},
        {"images", "../x.bmp", false, "leaves the gateway's files"},
        {"images", "pics/../../x.bmp", false, "leaves the gateway's files"},
        {"images", "link.bmp", false, "leads out of the gateway's files"},
        {"images", "missing.bmp", false, "cannot read missing.bmp"},
        {"program", "sneaky.txt", false, "is not among the gateway's files"},
    };
    for (const auto& c : cases) {
        Words words = {"--width=64", "--", c.name};
        std::string error;
        EXPECT_EQ(files.Prepare(c.command, words, error), c.ok) << c.name << ": " << error;
        if (c.ok) {
            EXPECT_EQ(words[0], "--width=64");
            // An accepted name becomes the canonical absolute path, while the option ahead of "--"
            // stays as it was.
            EXPECT_EQ(words[2], std::filesystem::canonical(dir.path() + "/" + c.name).string());
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
            // Neither the secret's content nor the place of the gateway's directory may show in a
            // refusal.
            EXPECT_EQ(error.find("root:"), std::string::npos) << error;
            EXPECT_EQ(error.find(dir.path()), std::string::npos) << error;
        }
    }
    std::string error;
    Words words = {"--", "pics/a.bmp"};
    // With an empty directory even a name that was accepted above is refused.
    EXPECT_FALSE(FileSandbox("").Prepare("images", words, error));
    EXPECT_NE(error.find("without --files DIR"), std::string::npos) << error;
}

TEST(FileSandbox, MessagesNameFilesRelativeAndQuoteLittle) {
    tavex::test::TempDir dir;
    const FileSandbox files(dir.path());
    // Canonical, since the temporary folder may itself be reached through a symlink.
    const std::string root = std::filesystem::canonical(dir.path()).string();
    const std::string line40 = std::string(40, 'x');
    // 44 characters are quoted: 40 stay, and "..." replaces the last four.
    EXPECT_EQ(files.Tell(root + "/show.txt:3: \"" + line40 + "yyyy\" before the first page"),
              "show.txt:3: \"" + line40 + "...\" before the first page");
    EXPECT_EQ(files.Tell(root + "/a/b.txt:1: unknown line \"pag\""), "a/b.txt:1: unknown line \"pag\"");
    // A character of several bytes is cut whole.
    const std::string text = std::string(39, 'x') + "\xe4\xbd\xa0" + "zz";
    // The three-byte character starts at byte 40, so 42 bytes are kept rather than a broken
    // character.
    EXPECT_EQ(files.Tell("f:1: \"" + text + "\""), "f:1: \"" + std::string(39, 'x') + "\xe4\xbd\xa0...\"");
}

}  // namespace
}  // namespace tavexgw
