// SPDX-License-Identifier: Apache-2.0
// What the virtual card's panel shows for each kind of content sent through the library:
// chosen LEDs of its PNG (scale 1, one pixel per LED) and what its panel model says.
#include <gtest/gtest.h>

#include <functional>

#include "cardsim/cardsim_process.h"
#include "cardpanel/panel_renderer.h"
#include "cardsim/panel_picture.h"
#include "core/settings.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"

namespace cardsim {
namespace {

using cardpanel::kBlue;
using cardpanel::kGreen;
using cardpanel::kRed;
using cardpanel::Rect;
using cardpanel::Rgb;
using test::CardSimProcess;
using test::ReadPng;
using test::TestFont;

// Sends each kind of content through the library to a fresh card and compares the picture the card
// writes with what is expected. Each entry of kCases holds card options, a function that sends,
// and three kinds of expectation: glyph cells, areas of one colour and pieces of the model's JSON.
// The single parameterised test starts the card, runs the send function, then reads both files
// back. Expected glyph dots come from the same font the card draws with, so without that font the
// test is skipped.
constexpr std::uint8_t kWhite = kRed | kGreen | kBlue;
constexpr Rgb kDark = cardpanel::kUnlit;

// Colour 0 has no lit diode and gives the unlit colour, which lets a masked-out colour be passed
// here directly.
Rgb Lit(std::uint8_t colour, int brightness = -1) { return colour ? cardpanel::LitColour(colour, brightness) : kDark; }

// A character whose cell shows exactly its glyph's dots in one colour.
struct GlyphAt {
    char32_t code;
    int x, y;
    std::uint8_t colour;
    // The default of -1 is handed on to LitColour unchanged; only the dimming case gives a level
    // of its own.
    int brightness = -1;
};

struct AreaColour {
    Rect area;
    Rgb colour;  // of every LED inside
};

// One row of the test table. An empty list of glyphs, areas or model pieces simply checks nothing,
// so a case fills in only what suits its content.
struct PanelCase {
    const char* name;
    std::vector<std::string> options;  // besides the size, scale and files
    // Sends the content; the last call's result. `dir` is the card's own directory.
    std::function<int(const char* ip, const std::string& dir)> send;
    std::vector<GlyphAt> glyphs;
    std::vector<AreaColour> areas;
    std::vector<std::string> model;  // pieces of --panel-json
};

// GoogleTest uses this to print the parameter by its name when a case fails.
std::ostream& operator<<(std::ostream& out, const PanelCase& c) { return out << c.name; }

int Text(const char* text, const char* ip, int width, int height) {
    return SendInternalText_Net(text, ip, 1, width, height, 7, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0);
}

// The pages use areas that do not overlap, at (0, 0) and at (64, 16), so the place of the lit LEDs
// tells which page is shown. The Add calls build up the program, page first, then its area, then
// its text; only the result of the final send is returned.
int TwoPageProgram(const char* ip) {
    AddShowPage(1, "00:00", "24:00", 0);
    AddArea(1, 0, 0, 64, 16);
    AddTemplate_InternalText(1, "A", 601, 0, 0, 0, 0, 0, 0, 0, 0);
    AddShowPage(2, "00:00", "24:00", 0);
    AddArea(2, 64, 16, 64, 16);
    AddTemplate_InternalText(2, "B", 602, 0, 0, 0, 0, 0, 0, 0, 0);
    return SendTemplateData_Net(ip, 1);
}

// 16 x 8 pixels in four bands of four columns: white, red, green, blue.
std::string BandsPicture(const std::string& dir) {
    using tavex::test::Rgb;
    // The column divided by 4 picks the band, so x = 0 to 3 is white and x = 12 to 15 is blue.
    const Rgb bands[] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    tavex::test::TestImage image(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) image.at(x, y) = bands[x / 4];
    const auto bytes = tavex::test::EncodeBmp(image);
    const std::string path = dir + "/bands.bmp";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// The four bands at (x, y) as a panel of this colour mode shows them.
std::vector<AreaColour> Bands(int x, int y, int colourMode) {
    // A mode without a blue plane clears kBlue to 0, so Lit expects that band to be dark, and the
    // white band loses its blue part.
    const std::uint8_t mask = cardpanel::PanelColourMask(colourMode);
    std::vector<AreaColour> areas;
    const std::uint8_t colours[] = {kWhite, kRed, kGreen, kBlue};
    for (int band = 0; band < 4; ++band) areas.push_back({{x + band * 4, y, 4, 8}, Lit(colours[band] & mask)});
    return areas;
}

// The mode, 0 to 2, serves three ends: it picks the card's --colour name, is passed to the
// template, and gives the number of planes as mode + 1. The picture covers columns 16 to 31, and
// the columns on both sides must stay dark.
PanelCase ImageGroupCase(const char* name, int colourMode) {
    static const char* const kModes[] = {"single", "double", "full"};
    std::vector<AreaColour> areas = Bands(16, 8, colourMode);
    areas.push_back({{0, 0, 16, 64}, kDark});
    areas.push_back({{32, 0, 160, 64}, kDark});
    return {name,
            {"--colour", kModes[colourMode]},
            [colourMode](const char* ip, const std::string& dir) {
                // The mode is captured by value because this runs long after ImageGroupCase has
                // returned.
                AddShowPage(1, "00:00", "24:00", 0);
                AddArea(1, 16, 8, 16, 8);
                AddTemplate_ImageGroup(1, BandsPicture(dir).c_str(), 700, colourMode, 0, 0, 0);
                return SendTemplateData_Net(ip, 1);
            },
            {},
            areas,
            {"\"planes\": " + std::to_string(colourMode + 1)}};
}

// Halfwidth glyphs take 8 columns and fullwidth ones 16, so "A中" ends at column 24 and the dark
// area starts there. In the overflow case ten letters need 80 columns but the area has 32. The
// fourth letter's cell holds the corner mark, four LEDs along the bottom and four up the right
// edge, so only A, B and C are compared as glyphs.
const PanelCase kCases[] = {
    {"internal_text",
     {},
     [](const char* ip, const std::string&) { return Text("A\xD6\xD0", ip, 64, 16); },  // "A中"
     {{U'A', 0, 0, kRed}, {U'中', 8, 0, kRed}},
     {{{24, 0, 40, 16}, kDark}, {{64, 0, 128, 64}, kDark}, {{0, 16, 64, 48}, kDark}},
     {"\"showing\": \"internal text (immediate)\"", "\"overflow\": false"}},
    {"internal_text_too_long_for_its_area",
     {},
     [](const char* ip, const std::string&) { return Text("ABCDEFGHIJ", ip, 32, 16); },
     {{U'A', 0, 0, kRed}, {U'B', 8, 0, kRed}, {U'C', 16, 0, kRed}},
     {{{28, 15, 4, 1}, cardpanel::kOverflowMark},
      {{31, 12, 1, 4}, cardpanel::kOverflowMark},
      {{32, 0, 160, 64}, kDark},
      {{0, 16, 32, 48}, kDark}},
     {"\"overflow\": true"}},
    {"coordinate_text",
     {},
     [](const char* ip, const std::string&) { return SendCoordinateText_Net("A", ip, 1, 100, 20, 1, 2, 3); },
     {{U'A', 100, 20, kRed}},
     {{{0, 0, 192, 20}, kDark}, {{0, 20, 100, 44}, kDark}},
     {"coordinate text at 100,20"}},
    {"bar_screen_text",
     {"--serial", "--link", "{dir}/tty", "--colour", "double"},
     [](const char*, const std::string& dir) {
         // Port number 5 has to be mapped to the card's serial link before the send below can name
         // it.
         MapComPort(5, (dir + "/tty").c_str());
         return SendContent2BarScreen_Com("AB", 1, 5, 9600, 0, 2, 4, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0);
     },
     {{U'A', 0, 0, kGreen}, {U'B', 8, 0, kGreen}},
     {{{16, 0, 176, 64}, kDark}, {{0, 16, 16, 48}, kDark}},
     {"bar-screen text to 0"}},
    {"queue_calling_line_in_its_colours",
     {"--colour", "double"},
     [](const char* ip, const std::string&) {
         // The literal is split because a hex escape takes in all hex digits that follow, and B is
         // one: "\x1EB" would be a single escape.
         return SendLineUp_Net(
             "A\x1E"
             "B",
             ip, 1, 1, 1, 3, 0);
     },
     {{U'A', 0, 0, kRed}, {U'B', 8, 0, kGreen}},
     {{{16, 0, 176, 64}, kDark}},
     {"line to window 3"}},
    {"collected_value",
     {},
     [](const char* ip, const std::string&) { return SendCollectionData_Net("42", ip, 1, 41, 1, 1, 1); },
     {{U'4', 0, 0, kRed}, {U'2', 8, 0, kRed}},
     {{{16, 0, 176, 64}, kDark}},
     {"collected value type 41"}},
    {"program_shows_its_first_page",
     {},
     [](const char* ip, const std::string&) { return TwoPageProgram(ip); },
     {{U'A', 0, 0, kRed}},
     {{{64, 0, 128, 64}, kDark}, {{0, 16, 64, 48}, kDark}},
     {"program page 1 of 2"}},
    {"program_page_chosen_by_show_page",
     {},
     [](const char* ip, const std::string&) {
         // Page 2 is chosen only if the program was sent; otherwise the first error is returned.
         const int sent = TwoPageProgram(ip);
         return sent != 0 ? sent : PlayShowPage_Net(ip, 1, 2);
     },
     {{U'B', 64, 16, kRed}},
     {{{0, 0, 64, 64}, kDark}, {{64, 0, 128, 16}, kDark}},
     {"program page 2 of 2"}},
    ImageGroupCase("image_group_single_colour", 0),
    ImageGroupCase("image_group_double_colour", 1),
    ImageGroupCase("image_group_full_colour", 2),
    {"multimedia_at_its_position",
     {"--colour", "full"},
     [](const char* ip, const std::string& dir) {
         return SendMultimedia_Net(BandsPicture(dir).c_str(), ip, 1, 1, 64, 32, 16, 8, 2, 0, 0);
     },
     {},
     {Bands(64, 32, 2)[0],
      Bands(64, 32, 2)[1],
      Bands(64, 32, 2)[2],
      Bands(64, 32, 2)[3],
      {{0, 0, 64, 64}, kDark},
      {{80, 0, 112, 64}, kDark}},
     {"\"what\": \"multimedia\""}},
    {"screen_off_is_dark",
     {},
     [](const char* ip, const std::string&) {
         // Text is put on the panel first, so that the dark picture comes from the stop and not
         // from an empty panel.
         Text("A", ip, 64, 16);
         return StopPlay_Net(ip, 1);
     },
     {},
     {{{0, 0, 192, 64}, kDark}},
     {"\"screen\": \"off\""}},
    {"brightness_dims_the_leds",
     {},
     [](const char* ip, const std::string&) {
         // The text is sent before the brightness changes, so the new level must apply to what is
         // already showing.
         Text("A", ip, 64, 16);
         return SetBright_Net(ip, 1, 0, 5);
     },
     {{U'A', 0, 0, kRed, 5}},
     {},
     {"\"brightness\": 5"}},
};

class PanelPixels : public ::testing::TestWithParam<PanelCase> {
protected:
    void SetUp() override {
        // The library's settings outlive a single test, so each case starts from a reset; the
        // timeouts follow it so that it cannot undo them.
        tavex::ResetSettings();
        SetTimeOut(1000, 1000);
    }
};

TEST_P(PanelPixels, ShowWhatWasSent) {
    const cardpanel::Unifont* font = TestFont();
    if (!font) GTEST_SKIP() << "Debian's unifont is not installed (scripts/install-deps installs it)";
    const PanelCase& c = GetParam();
    const std::string ip = tavex::test::TestAddress();
    std::vector<std::string> args = {
        "--address", ip, "--panel-scale", "1", "--panel-png", "{dir}/panel.png", "--panel-json", "{dir}/panel.json"};
    // The case's own options come after the common ones. The size is left at its default, which
    // the checks below expect to be 192 x 64.
    args.insert(args.end(), c.options.begin(), c.options.end());
    CardSimProcess card(args);
    ASSERT_TRUE(card.WaitReady()) << card.output();
    ASSERT_EQ(c.send(ip.c_str(), card.dir()), 0) << card.output();

    // The file is read as soon as the send returns, with no waiting, so the card must have written
    // its picture before it answers.
    const auto png = ReadPng(card.dir() + "/panel.png");
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->width, 192);
    ASSERT_EQ(png->height, 64);
    // The whole cell is compared, unlit dots included, so a stray LED fails as surely as a missing
    // one.
    for (const GlyphAt& g : c.glyphs) {
        const cardpanel::Glyph& glyph = font->Find(g.code);
        for (int y = 0; y < cardpanel::kGlyphHeight; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                ASSERT_EQ(png->pixel(g.x + x, g.y + y), glyph.dot(x, y) ? Lit(g.colour, g.brightness) : kDark)
                    << "U+" << std::hex << static_cast<unsigned>(g.code) << std::dec << " dot " << x << "," << y;
            }
        }
    }
    for (const AreaColour& a : c.areas) {
        for (int y = a.area.y; y < a.area.y + a.area.height; ++y)
            for (int x = a.area.x; x < a.area.x + a.area.width; ++x)
                ASSERT_EQ(png->pixel(x, y), a.colour) << "LED " << x << "," << y;
    }
    const std::string model = CardSimProcess::ReadFile(card.dir() + "/panel.json");
    // Pieces are looked for as plain text, so their spacing must match the JSON exactly. Each
    // missing piece is reported, as EXPECT does not stop the test.
    for (const std::string& piece : c.model) EXPECT_NE(model.find(piece), std::string::npos) << piece << "\n" << model;
}

// The name becomes part of the test's name, so it must be unique in kCases and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Content, PanelPixels, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cardsim
