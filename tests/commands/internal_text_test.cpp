// SPDX-License-Identifier: Apache-2.0
#include "commands/internal_text.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_traffic.h"
#include "commands/content_record.h"
#include "protocol/crc16_modbus.h"
#include "protocol/send_result.h"
#include "support/pty_card.h"

namespace tavex {
namespace {

using test::Bytes;
using test::Hex;

// The network demo's values give the record below for the text "AB".
const Bytes kDemoRecord =
    Hex("30 30 30 30 30 30 30 30 31 2C 09 01 01 30 31 30 31 30 31 39 39 31 32 33 31 13 00 00 00 55 AA 00 00"
        " 37 32 31 31 31 31 00 00 18 00 40 00 03 13 00 0C 00 00 00 41 42 FF 00 01 00 01 00 01 00 00 00");

Bytes ItemRecord(const std::string& text, bool last) {
    auto record = EncodeContentRecord({.data = BytesOf(text),
                                       .kind = kKindInternalText,
                                       .width = 192,
                                       .height = 64,
                                       .uid = 1,
                                       .head1 = 9,
                                       .head2 = 1,
                                       .head3 = 1,
                                       .extra1 = 3,
                                       .extra2 = 1,
                                       .extra3 = 3,
                                       .lastFlag = last});
    return record->bytes();
}

class InternalText : public test::CommandTraffic {
protected:
    int SendDemoText(const char* text, int uid = 1) {
        return SendInternalText_Net(text, card_, 1, 192, 64, uid, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0);
    }
    int Batch(const std::string& text, int index, int total) {
        return SendMulInternalText_Net(text.c_str(), card_, 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0, index, total);
    }
};

TEST(InternalTextItem, TheDemoValuesGiveTheDemoRecord) {
    const InternalTextValues demo{192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0};
    EXPECT_EQ(EncodeInternalTextItem("AB", demo, false)->bytes(), kDemoRecord);
    EXPECT_EQ(EncodeInternalTextItem("AB", demo, true)->bytes(), ItemRecord("AB", true));
    InternalTextValues badUid = demo;
    // The uid is written as nine digits with leading zeros, 1 as 000000001, so 999999999 is the
    // largest and this ten-digit value is refused.
    badUid.uid = 1000000000;
    EXPECT_FALSE(EncodeInternalTextItem("AB", badUid, false));
}

TEST_F(InternalText, SingleItemsOverUdp) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    ASSERT_EQ(SendDemoText("AB"), SendResult::Confirmed);
    ASSERT_EQ(card.Datagrams().size(), 1u);
    EXPECT_EQ(card.Datagrams()[0], test::StandardFrame(0x31, 0, kDemoRecord));
    // A record is 62 bytes plus the text, and the standard frame adds 19: 62 + 2 + 19 = 83.
    EXPECT_EQ(card.Datagrams()[0].size(), 83u);

    // The custom form takes a switch value instead of the flag and sends raw byte 0.
    for (auto [switchValue, digit] : {std::pair{2, '2'}, {1, '1'}}) {
        ASSERT_EQ(SendInternalText_Net_Custom("AB", card_, 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, switchValue),
                  SendResult::Confirmed);
        const Bytes record = test::PayloadOf(card.Datagrams().back());
        // Byte 34 is the digit that carries the last-item flag; the demo record, whose flag is
        // false, has '2' there.
        EXPECT_EQ(record[34], digit) << switchValue;
        EXPECT_EQ(record[32], 0);
    }
}

TEST_F(InternalText, RefusedItemsSendNothing) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    const std::string tooLong(2920, 'x');  // record of 2982 bytes: one more than a frame holds
    EXPECT_EQ(SendDemoText(nullptr), SendResult::Failed);
    EXPECT_EQ(SendInternalText_Net("AB", nullptr, 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), SendResult::Failed);
    EXPECT_EQ(SendDemoText("AB", -1), SendResult::Failed);
    EXPECT_EQ(SendDemoText("AB", 1000000000), SendResult::Failed);
    EXPECT_EQ(SendDemoText(tooLong.c_str()), SendResult::Failed);
    EXPECT_EQ(SendInternalText_Net_Custom(nullptr, card_, 1, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0),
              SendResult::Failed);
    // The largest text that fits still goes out.
    EXPECT_EQ(SendDemoText(tooLong.substr(1).c_str(), 999999999), SendResult::Confirmed);
    // 3000 bytes in datagrams of 1408; the card answers the first before the others land.
    ASSERT_TRUE(card.WaitForDatagrams(3));
    // The text of 2919 bytes gives 2919 + 62 + 19 = 3000, sent as 1408 + 1408 + 184. Since the
    // total covers the whole test, a byte sent by one of the refused calls would show up here.
    EXPECT_EQ(test::Joined(card.Datagrams()).size(), 3000u);
}

TEST_F(InternalText, BatchTravelsAsOneFrame) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    // Confirmed means stored at this point: two of three positions are in and nothing has gone
    // out.
    EXPECT_EQ(Batch("A", 1, 3), SendResult::Confirmed);
    EXPECT_EQ(Batch("B", 2, 3), SendResult::Confirmed);
    EXPECT_TRUE(card.Datagrams().empty());
    EXPECT_EQ(Batch("C", 3, 3), SendResult::Confirmed);
    ASSERT_EQ(card.Datagrams().size(), 1u);
    // Only the closing position gets the last-item flag, and the records lie back to back inside
    // one frame.
    const Bytes records = test::Concat({ItemRecord("A", false), ItemRecord("B", false), ItemRecord("C", true)});
    EXPECT_EQ(card.Datagrams()[0], test::StandardFrame(0x31, 0, records));

    // Positions outside 1..total are refused and leave the buffer as it was.
    EXPECT_EQ(Batch("A", 0, 2), SendResult::Failed);
    EXPECT_EQ(Batch("A", 3, 2), SendResult::Failed);
    EXPECT_EQ(Batch("A", 1, 0), SendResult::Failed);
    EXPECT_EQ(Batch("A", -1, -1), SendResult::Failed);
    EXPECT_EQ(card.Datagrams().size(), 1u);
}

TEST_F(InternalText, BatchOverflowKeepsEarlierItems) {
    test::FakeUdpCard card(card_, 8800, test::Accepting());
    const std::string big(590, 'x');  // 652-byte records: three fit in 2048 bytes, four do not
    EXPECT_EQ(Batch(big, 1, 4), SendResult::Confirmed);
    EXPECT_EQ(Batch(big, 2, 4), SendResult::Confirmed);
    EXPECT_EQ(Batch(big, 3, 4), SendResult::Confirmed);
    // Three records take 3 x 652 = 1956 bytes and a fourth would make 2608. The failed call has to
    // leave the stored three untouched, or the retry would send an incomplete batch.
    EXPECT_EQ(Batch(big, 4, 4), SendResult::Failed);
    EXPECT_TRUE(card.Datagrams().empty());
    // The host retries the last position with a shorter item.
    EXPECT_EQ(Batch("AB", 4, 4), SendResult::Confirmed);
    // The retry brings the batch to 1956 + 64 = 2020 bytes, 2039 with framing. That is more than
    // one datagram of 1408 holds, hence the wait for two.
    ASSERT_TRUE(card.WaitForDatagrams(2));
    const Bytes frame = test::Joined(card.Datagrams());
    const Bytes record = ItemRecord(big, false);
    EXPECT_EQ(frame, test::StandardFrame(0x31, 0, test::Concat({record, record, record, ItemRecord("AB", true)})));
}

TEST_F(InternalText, SerialFormsAndRs485Wrap) {
    test::PtyCard pty(40, test::Accepting());
    const Bytes standard = test::StandardFrame(0x31, 0, kDemoRecord);
    ASSERT_EQ(SendInternalText_Com("AB", "5", 1, 40, 9600, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0),
              SendResult::Confirmed);
    ASSERT_EQ(SendInternalText_Com("AB", "5", 2, 40, 9600, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0),
              SendResult::Confirmed);
    ASSERT_TRUE(pty.WaitForFrames(2));
    EXPECT_EQ(pty.Frames()[0], standard);

    // On RS485 the whole standard frame is the body of the CRC form.
    const Bytes wrapped = pty.Frames()[1];
    // The wrap puts 18 bytes ahead of the inner frame and 3 behind it: 21 + 83 = 104. Its header
    // carries that length less two, 102 = 0x66.
    ASSERT_EQ(wrapped.size(), 21 + standard.size());
    EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 18),
              Hex("FE 98 00 66 97 54 00 00 00 00 00 00 00 00 05 01 01 01"));
    EXPECT_EQ(Bytes(wrapped.begin() + 18, wrapped.begin() + 18 + 83), standard);
    // The CRC runs over 100 bytes, from just after the leading FE to the end of the inner frame,
    // and is stored low byte first.
    const std::uint16_t crc = Crc16Modbus(wrapped.data() + 1, 18 + 83 - 1);
    EXPECT_EQ(wrapped[101], crc & 0xFF);
    EXPECT_EQ(wrapped[102], crc >> 8);

    // A batch over RS485 takes the same wrap around its one frame.
    EXPECT_EQ(SendMulInternalText_Com("A", "5", 2, 40, 9600, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0, 1, 2), 0);
    EXPECT_EQ(SendMulInternalText_Com("B", "5", 2, 40, 9600, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0, 2, 2), 0);
    ASSERT_TRUE(pty.WaitForFrames(3));
    const Bytes batch = pty.Frames()[2];
    EXPECT_EQ(Bytes(batch.begin() + 18, batch.end() - 3),
              test::StandardFrame(0x31, 0, test::Concat({ItemRecord("A", false), ItemRecord("B", true)})));

    // Read after the successful sends, so an open counted from here on would come from a refused
    // call.
    const int opens = Opens();
    EXPECT_EQ(SendInternalText_Com(nullptr, "5", 1, 40, 9600, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), 1);
    EXPECT_EQ(SendInternalText_Com("AB", nullptr, 1, 40, 9600, 192, 64, 1, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), 1);
    EXPECT_EQ(SendInternalText_Com("AB", "5", 2, 40, 9600, 192, 64, -7, 0, 9, 1, 1, 3, 1, 3, 1, 0, 0), 1);
    EXPECT_EQ(Opens(), opens);
    EXPECT_EQ(pty.Frames().size(), 3u);
}

}  // namespace
}  // namespace tavex
