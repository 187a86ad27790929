// SPDX-License-Identifier: Apache-2.0
// The wire facts tavex.h gives hosts (TAVEX_..._MAX_BYTES and the rest) against the
// library's own constants and encoders: a host that checks its texts by them must never
// refuse what the library would send, nor pass what it would refuse. Each limit is tried
// at itself and one byte beyond.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/bar_screen.h"
#include "commands/batch_buffer.h"
#include "commands/collected_data.h"
#include "commands/coordinate_text.h"
#include "commands/internal_text.h"
#include "commands/line_up.h"
#include "core/settings.h"
#include "images/image_group_send.h"
#include "programs/template_send.h"
#include "protocol/command_catalogue.h"
#include "protocol/command_route.h"
#include "protocol/frame_record.h"
#include "tavex.h"
#include "transport/net_send.h"

namespace tavex {
namespace {

TEST(WireFacts, NumbersAreTheLibrarys) {
    EXPECT_EQ(TAVEX_CARD_UDP_PORT, kCardUdpPort);
    EXPECT_EQ(TAVEX_CARD_TCP_PORT, kCardTcpPort);
    EXPECT_EQ(TAVEX_DEFAULT_LOCAL_PORT, kDefaultLocalPort);
    EXPECT_EQ(TAVEX_DEFAULT_TIMEOUT_MS, kDefaultTimeOutMs);
    EXPECT_EQ(TAVEX_MIN_TIMEOUT_MS, kMinimumTimeOutMs);
    EXPECT_EQ(TAVEX_FRAME_MAX_BYTES, kFrameCapacity);
    EXPECT_EQ(TAVEX_MAX_UID, kMaxUid);
    EXPECT_EQ(std::size_t{TAVEX_IMAGE_FRAGMENT_BYTES}, kImageFragmentBytes);
    EXPECT_EQ(TAVEX_TCP_FRAME_PAUSE_MS, kTcpClientFramePauseMs);
    EXPECT_EQ(TAVEX_SERVER_FRAME_PAUSE_MS, kViaServerFramePauseMs);
}

constexpr InternalTextValues kText{192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0};

// The frame SendInternalText_ would send for this text on the line, if any.
bool InternalTextFits(std::size_t bytes, int lineType, bool network) {
    const auto item = EncodeInternalTextItem(std::string(bytes, 'x'), kText, false);
    if (!item) return false;
    return network ? StandardFrame(kRouteInternalText, *item).has_value()
                   : SerialFrame(kRouteInternalText, lineType, "1_2_3_4_5_6_7_8", *item).has_value();
}

TEST(WireFacts, OneInternalTextOnEachLine) {
    const struct {
        const char* line;
        int lineType;
        bool network;
        std::size_t limit;
    } cases[] = {
        {"network", 1, true, TAVEX_INTERNAL_TEXT_MAX_BYTES},
        {"rs232", 1, false, TAVEX_INTERNAL_TEXT_MAX_BYTES},
        {"rs485", kLineTypeRs485, false, TAVEX_INTERNAL_TEXT_MAX_BYTES_RS485},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(InternalTextFits(c.limit, c.lineType, c.network)) << c.line;
        EXPECT_FALSE(InternalTextFits(c.limit + 1, c.lineType, c.network)) << c.line;
    }
}

// count texts of `total` bytes together (the first takes the odd bytes), appended to the
// batch exports' own buffer as they append them; the batch's frame on the tightest line.
bool BatchFits(int count, long long total) {
    BatchBuffer& buffer = BatchBuffer::Instance();
    buffer.Clear();
    for (int i = 0; i < count; ++i) {
        const long long share = total / count + (i == 0 ? total % count : 0);
        const auto item =
            EncodeInternalTextItem(std::string(static_cast<std::size_t>(share), 'x'), kText, i + 1 == count);
        if (!item || !buffer.Append(*item)) return false;
    }
    return SerialFrame(kRouteInternalText, kLineTypeRs485, "5", buffer.Contents()).has_value() &&
           StandardFrame(kRouteInternalText, buffer.Contents()).has_value();
}

TEST(WireFacts, InternalTextBatches) {
    for (const int count : {2, 3, 10, 31}) {
        const long long limit = TAVEX_INTERNAL_TEXT_BATCH_MAX_BYTES(count);
        EXPECT_TRUE(BatchFits(count, limit)) << count << " texts";
        EXPECT_FALSE(BatchFits(count, limit + 1)) << count << " texts";
    }
    // A batch whose items alone fill the buffer takes no text at all.
    EXPECT_LT(TAVEX_INTERNAL_TEXT_BATCH_MAX_BYTES(33), 0);
    EXPECT_FALSE(BatchFits(33, 0));
}

TEST(WireFacts, TextsWithAOneByteLength) {
    const auto value = [](std::size_t n) { return EncodeCollectedValue(std::string(n, '1'), 41, 1, 1, 1).has_value(); };
    EXPECT_TRUE(value(TAVEX_COLLECTED_DATA_MAX_BYTES));
    EXPECT_FALSE(value(TAVEX_COLLECTED_DATA_MAX_BYTES + 1));

    const auto placed = [](std::size_t n) {
        return EncodeCoordinateText(std::string(n, 'x'), 0, 0, 0, 0, 0).has_value();
    };
    EXPECT_TRUE(placed(TAVEX_COORDINATE_TEXT_MAX_BYTES));
    EXPECT_FALSE(placed(TAVEX_COORDINATE_TEXT_MAX_BYTES + 1));

    for (const int flash : {0, 1}) {
        const std::size_t limit = TAVEX_LINE_UP_MAX_BYTES - 2 * flash;
        EXPECT_TRUE(EncodeLineUp(std::string(limit, 'x'), 1, 1, 1, flash).has_value()) << flash;
        EXPECT_FALSE(EncodeLineUp(std::string(limit + 1, 'x'), 1, 1, 1, flash).has_value()) << flash;
    }
}

TEST(WireFacts, ProgramText) {
    // The text template as the program's last (its closing mark makes it longest).
    const auto plans = [](std::size_t n) {
        TemplateItem text;
        text.Kind = kTemplateInternalText;
        text.Text = std::string(n, 'x');
        text.Uid = 1;
        PageList pages;
        pages.push_back(ShowPage{.PageNo = 1,
                                 .StartTime = "00:00",
                                 .EndTime = "24:00",
                                 .Areas = {ShowArea{.PageNo = 1, .Width = 64, .Height = 32, .Templates = {text}}}});
        return PlanProgram(pages, 1).has_value();
    };
    EXPECT_TRUE(plans(TAVEX_PROGRAM_TEXT_MAX_BYTES));
    EXPECT_FALSE(plans(TAVEX_PROGRAM_TEXT_MAX_BYTES + 1));
}

TEST(WireFacts, BarScreenFrames) {
    // ASCII text never straddles a screen: n bytes take n / 2c screens exactly.
    for (const int chars : {1, 4, 16}) {
        for (const int screens : {1, 3, 20, 40}) {
            const std::string text(static_cast<std::size_t>(2 * chars * screens), 'x');
            const auto frame = EncodeBarScreenContent({.text = text, .charsPerScreen = chars});
            const long long expected = TAVEX_BAR_SCREEN_FRAME_BYTES(chars, screens);
            if (expected <= TAVEX_FRAME_MAX_BYTES) {
                ASSERT_TRUE(frame.has_value()) << chars << " " << screens;
                EXPECT_EQ(static_cast<long long>(frame->size()), expected) << chars << " " << screens;
            } else {
                EXPECT_FALSE(frame.has_value()) << chars << " " << screens;
            }
        }
    }
}

}  // namespace
}  // namespace tavex
