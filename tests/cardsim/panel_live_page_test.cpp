// SPDX-License-Identifier: Apache-2.0
// The live page in a real browser: a command sent to the card changes the picture on the
// page within a second, seen by comparing two screenshots' pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>

#include "cardsim/cardsim_process.h"
#include "cardsim/headless_chromium.h"
#include "core/settings.h"
#include "support/test_address.h"
#include "support/test_images.h"
#include "tavex.h"

namespace cardsim {
namespace {

using test::CardSimProcess;
using test::HeadlessChromium;

std::vector<std::uint8_t> Pixels(const std::vector<std::uint8_t>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png.empty() || !png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    return pixels;
}

// Resolves to true once the page shows a picture newer than `version`, false after `ms`.
std::string ShowsNewerThan(int version, int ms) {
    return "new Promise(done => { const end = performance.now() + " + std::to_string(ms) +
           "; const look = () => window.panelVersion > " + std::to_string(version) +
           " ? done(true) : performance.now() > end ? done(false) : setTimeout(look, 10); look(); })";
}

TEST(PanelLivePage, ChangesWithinASecondOfACommand) {
    tavex::ResetSettings();
    SetTimeOut(1000, 1000);
    const std::string ip = tavex::test::TestAddress();
    const std::string page = ip + ":" + std::to_string(tavex::test::TestServerPort());
    CardSimProcess card({"--address", ip, "--http", page});
    ASSERT_TRUE(card.WaitReady()) << card.output();
    ASSERT_NE(card.output().find("panel page at http://" + page + "/"), std::string::npos) << card.output();

    tavex::test::TempDir profile;
    HeadlessChromium browser(profile.Path("profile"));
    if (!browser.Open("http://" + page + "/", 30000)) {
        GTEST_SKIP() << "headless chromium did not start (scripts/install-deps installs Debian's chromium)";
    }
    // The tab may still be on its blank document at first; that one never shows a panel.
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!shown && std::chrono::steady_clock::now() < deadline) shown = browser.Holds(ShowsNewerThan(0, 1000), 5000);
    ASSERT_TRUE(shown) << "the page never showed the panel";
    const auto before = Pixels(browser.Screenshot(10000));
    ASSERT_FALSE(before.empty());
    // Only the startup picture has been published; the command makes the second.
    ASSERT_EQ(SendInternalText_Net("Hello", ip.c_str(), 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), 0);
    // The second counts in the page, from when it is asked, right after the command.
    ASSERT_TRUE(browser.Holds(ShowsNewerThan(1, 1000), 5000)) << "the picture did not change within a second";
    const auto after = Pixels(browser.Screenshot(10000));
    ASSERT_EQ(after.size(), before.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_GT(changed, 100u) << "the screenshots are alike";
}

}  // namespace
}  // namespace cardsim
