// SPDX-License-Identifier: Apache-2.0
// tavex preview draws what the virtual card's panel shows for the same command: each row
// is sent once to a virtual card and once previewed, and the two pictures (both at one
// pixel per LED, written by the same PNG encoder) are the same, byte for byte and so
// pixel for pixel.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_address.h"
#include "cli/tavex_run.h"
#include "support/test_images.h"

namespace tavex::test {
namespace {

using cardsim::test::CardSimProcess;

struct PreviewCase {
    const char* name;
    std::vector<std::string> args;  // the subcommand and its words; "{dir}" is the card's directory
    const char* colour;             // single, double, full
    bool serial;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.name; }

const std::vector<PreviewCase>& Cases() {
    static const std::vector<PreviewCase> cases = {
        {"text", {"text", "--width", "96", "--height", "16", "欢迎光临"}, "single", false},
        {"text_full_colour", {"text", "--colour-mode", "2", "--uid", "9", "实时采集动态库DEMO"}, "full", false},
        {"value", {"value", "--type", "41", "2015"}, "single", false},
        {"line", {"line", "--window", "10", "请{green}A0153{red}号"}, "double", false},
        {"coord", {"coord", "--x", "16", "--y", "8", "AB"}, "single", false},
        {"program", {"program", "{dir}/program.txt"}, "full", false},
        {"bar_text", {"bar-text", "--chars", "8", "--colour", "green", "测试一下条屏"}, "double", true},
    };
    return cases;
}

std::string Expand(std::string word, const std::string& dir) {
    if (const auto at = word.find("{dir}"); at != std::string::npos) word.replace(at, 5, dir);
    return word;
}

class Preview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(Preview, DrawsWhatTheCardsPanelShows) {
    const PreviewCase& c = GetParam();
    const std::string ip = CliAddress();
    std::vector<std::string> cardArgs = {"--panel",       "192x64", "--colour",    c.colour,
                                         "--panel-scale", "1",      "--panel-png", "{dir}/panel.png"};
    if (c.serial) {
        cardArgs.insert(cardArgs.end(), {"--serial", "--link", "{dir}/tty"});
    } else {
        cardArgs.insert(cardArgs.end(), {"--address", ip});
    }
    CardSimProcess card(cardArgs);
    ASSERT_TRUE(card.WaitReady()) << card.output();
    const auto bmp = EncodeBmp(TestImage(64, 32, Rgb{255, 0, 0}));
    std::ofstream(card.dir() + "/a.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    std::ofstream(card.dir() + "/program.txt") << "page 1 00:00 24:00\n"
                                                  "area 0 0 128 32\n"
                                                  "text \"欢迎 光临\" uid=456\n"
                                                  "area 128 0 64 32\n"
                                                  "images a.bmp uid=457\n";
    std::vector<std::string> words;
    for (const auto& a : c.args) words.push_back(Expand(a, card.dir()));

    std::vector<std::string> sent = {words.front()};
    if (c.serial) {
        sent.insert(sent.end(), {"--device", card.dir() + "/tty"});
    } else {
        sent.insert(sent.end(), {"--ip", ip, "--local", ip + ":0"});
    }
    sent.insert(sent.end(), {"--timeout", "1000"});
    sent.insert(sent.end(), words.begin() + 1, words.end());
    const TavexRun toCard = RunTavex(sent, card.dir());
    ASSERT_EQ(toCard.status, 0) << toCard.err;
    const std::string cardPicture = CardSimProcess::ReadFile(card.dir() + "/panel.png");
    ASSERT_FALSE(cardPicture.empty());
    card.Stop();  // its address is the preview's stand-in card's now

    std::vector<std::string> preview = {"preview"};
    preview.insert(preview.end(), words.begin(), words.end());
    const std::string png = card.dir() + "/preview.png";
    preview.insert(preview.end(), {"--png", png, "--panel", "192x64", "--panel-colour", c.colour, "--stand-in", ip});
    const TavexRun previewed = RunTavex(preview, card.dir());
    ASSERT_EQ(previewed.status, 0) << previewed.err;
    EXPECT_NE(previewed.out.find("192x64 " + std::string(c.colour) + " colour"), std::string::npos) << previewed.out;
    EXPECT_EQ(CardSimProcess::ReadFile(png), cardPicture);
    // And the picture shows something: stop playing leaves the panel dark.
    const std::string dark = card.dir() + "/dark.png";
    const TavexRun stopped =
        RunTavex({"preview", "stop", "--png", dark, "--panel", "192x64", "--panel-colour", c.colour, "--stand-in", ip},
                 card.dir());
    ASSERT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(CardSimProcess::ReadFile(dark), cardPicture);
}

INSTANTIATE_TEST_SUITE_P(Rows, Preview, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewRefusals, ALineOrNoPictureIsRefused) {
    const std::string dir = ::testing::TempDir();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"preview", "text", "AB"}, "no picture: give --png FILE"},
        {{"preview", "text", "--ip", "127.0.0.9", "AB", "--png", "x.png"}, "--ip: preview sends to a card of its own"},
        {{"preview", "cards", "--png", "x.png"}, "cards puts nothing on a panel to preview"},
        {{"preview", "text", "AB", "--png", "x.png", "--panel", "0x64"}, "--panel 0 is not a number from 1 to 4096"},
    };
    for (const auto& c : cases) {
        const TavexRun run = RunTavex(c.args, dir);
        EXPECT_EQ(run.status, 64) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace tavex::test
