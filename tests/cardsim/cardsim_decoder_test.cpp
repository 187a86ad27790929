// SPDX-License-Identifier: Apache-2.0
// The virtual card's frame splitter, decoders and replies, on the byte strings the
// library sends and on broken ones.
#include <gtest/gtest.h>

#include "cardsim/card.h"
#include "cardsim/card_model.h"
#include "framereader/gbk_text.h"
#include "cardsim/reply_policy.h"
#include "protocol/reply_judgement.h"
#include "protocol/rs485_frame.h"
#include "protocol/standard_frame.h"
#include "support/fake_card.h"
#include "cardsim/cardsim_process.h"

#include <unistd.h>

namespace cardsim {
namespace {

using tavex::test::Bytes;
using tavex::test::HexBytes;

// The builder's result is dereferenced unchecked, so the payload must be one the library agrees to
// frame. An empty payload gives the 19 bytes that a standard frame has at least, and two payload
// bytes give 21; the splitter test counts on both figures.
Bytes Frame(const Bytes& payload, std::uint8_t command, std::uint8_t sub = 0) {
    return tavex::BuildFrame(tavex::RecordOf(payload.data(), payload.size()), command, sub)->bytes();
}

// The body may itself be a whole standard frame: the internal-text and image-group tests pass the
// result of Frame() with code 0x54 and ask for a CRC, while the short commands pass their bare
// bytes and leave the CRC out.
Bytes Rs485(const Bytes& body, std::uint8_t code, const char* address, bool withCrc = false) {
    return tavex::BuildRs485Frame(tavex::RecordOf(body.data(), body.size()), code, address, 1, 1, withCrc)->bytes();
}

// The first argument is taken by value and grown, so shared constants such as kTextRecord stay as
// they are and calls can be nested to join three or more pieces.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Text literals in this file are UTF-8 while the frames carry GBK, so text beyond ASCII has to
// pass through here. The four characters of the voice row become the 8 bytes bb b6 d3 ad b9 e2 c1
// d9, which that row also expects back as text_gbk.
Bytes Gbk(const char* utf8) {
    const std::string gbk = framereader::Utf8ToGbk(utf8);
    return Bytes(gbk.begin(), gbk.end());
}

// Runs one frame through the same two stages as a byte stream, first the splitter and then the
// decoder. The frame must come out as exactly one item with no bytes left waiting. The default own
// address "1" matches the address that the RS485 rows of the tests use.
Decoded Decode(const Bytes& frame, const char* ownAddress = "1") {
    std::vector<SplitItem> items;
    FrameSplitter splitter;
    splitter.Feed(frame.data(), frame.size(), items);
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(splitter.Pending(), 0u);
    // A frame the splitter turns down never reaches DecodeFrame. Its error is put into an
    // otherwise empty Decoded, so the tests can look in d.errors without caring which of the two
    // stages objected.
    if (items.size() != 1 || items[0].isError) {
        Decoded d;
        d.errors.push_back(items.empty() ? "nothing split" : items[0].error);
        return d;
    }
    DecodeOptions options;
    options.ownAddress = tavex::ParseRs485Address(ownAddress);
    return DecodeFrame(items[0].form, items[0].bytes, options);
}

// The internal-text record "AB" (uid 1, 192 x 64, head 9 1 1, extra 3 1 3).
const Bytes kTextRecord = HexBytes(
    "30 30 30 30 30 30 30 30 31 2C 09 01 01 30 31 30 31 30 31 39 39 31 32 33 31 13 00 00 00 55 AA 00 00 37 32 31 31 "
    "31 31 00 00 18 00 40 00 03 13 00 0C 00 00 00 41 42 FF 00 01 00 01 00 01 00 00 00");

// An image-group fragment record, fragment `no` of `count`.
Bytes ImageFragment(unsigned no, unsigned count) {
    // The array behind the literal ends in a NUL, which the - 1 leaves out, so exactly the ten
    // characters "000000007," go in. Their first nine are the uid under which the image-group test
    // later looks the group up.
    Bytes r(std::begin("000000007,"), std::end("000000007,") - 1);
    r.insert(r.end(), {0, 0, 0});
    const std::string fixed = "010101991231";
    r.insert(r.end(), fixed.begin(), fixed.end());
    // Both numbers are cut to a single byte here, so count and no must stay below 256. The count
    // appears twice in the record, and fragment 1 differs from the later ones in the character
    // after '8', '2', '1' as well as in its number.
    r.insert(r.end(), {0x0E,
                       0,
                       0,
                       0,
                       0x55,
                       0xAA,
                       0,
                       0,
                       '8',
                       '2',
                       '1',
                       static_cast<std::uint8_t>(no == 1 ? '1' : '2'),
                       '1',
                       '1',
                       static_cast<std::uint8_t>(count),
                       0,
                       0,
                       0,
                       14,
                       0,
                       0,
                       0,
                       1,
                       2,
                       3,
                       4,
                       0xFF,
                       0,
                       1,
                       0,
                       static_cast<std::uint8_t>(count),
                       0,
                       static_cast<std::uint8_t>(no),
                       0,
                       0,
                       0});
    // Only the last fragment gets the closing "-1,", the same three bytes (2D 31 2C) that end the
    // batch and the date-and-time record. Fragment 2 of 2 is therefore expected to show
    // "last":true and to be answered, while fragment 1 of 2 is expected to get no reply.
    if (no == count) r.insert(r.end(), {'-', '1', ','});
    return r;
}

TEST(CardSimDecoder, ReadsWhatTheLibrarySends) {
    // One row per kind of frame. A row holds the bytes, the name the decoder should give them,
    // pieces of the decoded fields and the reply the card should owe. A new command is covered by
    // adding a row; the loop below needs no change.
    struct Case {
        const char* what;
        Bytes frame;
        const char* name;
        std::vector<std::string> fields;  // pieces of the fields' JSON
        ReplyShape::Kind reply;
        // Compared only for Standard and Short replies. Rows that expect None or VoiceShort carry
        // a 0 here that is not looked at.
        std::uint8_t replyCommand;
    };
    const auto S = ReplyShape::Kind::Standard;
    const auto Short = ReplyShape::Kind::Short;
    // Several payloads send a value together with its complement, so that the two add up to 0xFF:
    // page 3 is 03 FC, brightness level 6 is 06 F9 and image group 1 is 01 FE. Whoever changes
    // such a value must change its partner too, or the row turns into the "bad complement" case of
    // the next test.
    const Case cases[] = {
        {"start", Frame({}, 0x51), "start playing", {}, S, 0x81},
        {"page 3", Frame({0x03, 0xFC}, 0x66), "play show page", {"\"page\":3"}, S, 0x81},
        {"relay 2 state 1",
         Frame(HexBytes("FF 00 FC 03 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00"), 0x61),
         "relay switch",
         {"\"relay\":2", "\"state\":1"},
         S,
         0x81},
        {"relay 1 delay 16",
         Frame(HexBytes("BF 40 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00 FF 00"), 0x61),
         "relay delay",
         {"\"relay\":1", "\"delay\":16"},
         S,
         0x81},
        {"brightness", Frame(HexBytes("00 FF 06 F9"), 0x76), "brightness", {"\"option\":0", "\"level\":6"}, S, 0x81},
        {"internal text",
         Frame(kTextRecord, 0x31),
         "internal text",
         {"\"uid\":\"000000001\"", "\"text\":\"AB\"", "\"width\":192", "\"height\":64", "\"extra\":[3,1,3]",
          "\"last\":false"},
         S,
         0x31},
        {"batch of two",
         Frame(Concat(kTextRecord, Concat(kTextRecord, HexBytes("2D 31 2C"))), 0x31),
         "content batch",
         {"\"last\":false", "\"last\":true"},
         S,
         0x31},
        {"date and time",
         Frame(HexBytes("30 30 30 30 30 30 34 35 36 2C 00 00 02 30 31 30 31 30 31 39 39 31 32 33 31 0E 00 00 00 55 AA "
                        "00 00 31 32 31 31 31 31 01 00 00 00 11 00 00 00 01 00 81 81 11 11 01 FF 00 01 00 01 00 01 "
                        "00 00 00 2D 31 2C"),
               0x31),
         "date and time",
         {"\"layout\":[1,1,1,1,1,1,0,1,1,1]", "\"last\":true"},
         S,
         0x31},
        {"image fragment 1 of 2",
         Frame(ImageFragment(1, 2), 0x31),
         "image-group fragment",
         {"\"fragment_no\":1", "\"fragment_count\":2"},
         ReplyShape::Kind::None,
         0},
        {"image fragment 2 of 2",
         Frame(ImageFragment(2, 2), 0x31),
         "image-group fragment",
         {"\"fragment_no\":2", "\"last\":true"},
         S,
         0x31},
        {"collected 2015",
         Frame(HexBytes("29 00 11 11 04 32 30 31 35"), 0x65),
         "collected data",
         {"\"type_no\":41", "\"text\":\"2015\"", "\"extra\":[1,1,1]"},
         S,
         0x81},
        {"voice",
         Frame(Concat(Concat(HexBytes("FD 00 0A 01 00"), Gbk("欢迎光临")), {0, 0}), 0x68, 1),
         "voice",
         {"\"forward_port\":1", "\"text\":\"欢迎光临\"", "\"text_gbk\":\"bbb6d3adb9e2c1d9\""},
         S,
         0x68},
        {"voice with tags",
         Frame(Concat(HexBytes("FD 00 16 01 00"), Bytes({'[', 'v', '5', ']', 's', 'o', 'u', 'n', 'd', '1', '0',
                                                         '1', ' ', '[', 'm', '3', ']', ' ', 'A', 'B', 0,   0})),
               0x68, 2),
         "voice",
         {"\"volume\":5", "\"sound_prefix\":1", "\"voice_tag\":1", "\"text\":\"AB\""},
         S,
         0x68},
        {"line A",
         Frame(HexBytes("01 00 0A 00 53 00 01 1F 41 00 07"), 0x64),
         "queue-calling line",
         {"\"window\":1", "\"colour\":\"red\"", "\"flash\":false", "\"text\":\"A\""},
         S,
         0x81},
        {"line check of 0x80",
         Frame(HexBytes("01 00 0A 00 53 00 01 1F 80 FC 06"), 0x64),
         "queue-calling line",
         {"\"window\":1"},
         S,
         0x81},
        {"coordinate",
         Frame(HexBytes("80 10 00 08 00 00 01 23 02 41 42"), 0x60),
         "coordinate text",
         {"\"x\":16", "\"y\":8", "\"extra\":[1,2,3]", "\"text\":\"AB\""},
         S,
         0x81},
        {"clock check",
         Frame(Bytes({'1', '#', '2', '0', '2', '4', '0', '3', '1', '5', '0', '5', '1', '4', '3', '0', '0', '5', '#'}),
               0x63),
         "clock check",
         {"\"clock\":\"2024-03-15 14:30:05\"", "\"weekday\":5"},
         S,
         0x81},
        {"program index",
         Frame(
             [] {
                 // The index is readable text, so a lambda called on the spot turns the string
                 // into the byte vector Frame() takes. The expected uid 000000456 and kind 7 can
                 // be read straight from it, side by side after the full stop.
                 const std::string index = "123456789,00:00-24:00.00000045670000000080321000000000#01#10;";
                 return Bytes(index.begin(), index.end());
             }(),
             0x22),
         "program index",
         {"\"uid\":\"000000456\"", "\"kind\":\"7\"", "\"width\":64", "\"height\":32"},
         S,
         0x81},
        {"play image group",
         Frame(HexBytes("01 FE 00 05 00 02 03 00 04 00 05 06 07"), 0x67),
         "play image group",
         {"\"group\":1", "\"mode\":\"0x05\"", "\"p4\":3"},
         S,
         0x81},
        {"multimedia, short form",
         HexBytes("FE 5C 4B 89 1F 00 00 00 6C 19 32 5E 00 0C 00 00 00 01 07 00 00 01 00 00 00 AA BB CC DD FF FF"),
         "multimedia (short form)",
         {"\"a10\":1", "\"a11\":7", "\"fragment_count\":1", "\"fragment_bytes\":4"},
         S,
         0x6C},
        {"RS485 page 3",
         HexBytes("FE 98 00 10 97 36 00 00 00 00 00 00 00 00 01 03 FC D7"),
         "play show page",
         {"\"address\":\"1\"", "\"page\":3"},
         Short,
         0x36},
        {"RS485 clock",
         Rs485(HexBytes("18 03 0F 05 0E 1E 05"), 0x34, "1"),
         "clock check",
         {"\"clock\":\"2024-03-15 14:30:05\""},
         Short,
         0x34},
        {"RS485 collected, eight-part address",
         Rs485(HexBytes("29 00 11 11 04 32 30 31 35"), 0x37, "1"),
         "collected data",
         {"\"text\":\"2015\""},
         Short,
         0x37},
        {"RS485 internal text with CRC",
         Rs485(Frame(kTextRecord, 0x31), 0x54, "1", true),
         "internal text",
         {"\"p1\":1", "\"text\":\"AB\""},
         Short,
         0x54},
        {"RS485 voice",
         tavex::BuildVoiceRs485Frame(tavex::RecordOf(Concat(HexBytes("FD 00 04 01 00"), {'A', 'B'}).data(), 7), "1")
             ->bytes(),
         "voice",
         {"\"text\":\"AB\""},
         ReplyShape::Kind::VoiceShort,
         0},
        {"bar screen defaults",
         HexBytes("FE 00 00 2D 97 49 FF 55 AA 00 81 04 01 FF FF 00 01 00 00 01 00 01 00 01 00 00 00 00 00 00 B2 01 E2 "
                  "01 CA 01 D4 01 20 01 20 01 20 01 20 01 39"),
         "bar-screen text",
         {"\"address\":0", "\"loop_times\":\"forever\"", "\"text\":\"测试\""},
         Short,
         0},
        {"bar screen with mark",
         HexBytes("FE 01 00 3D 97 49 FF 55 AA 00 81 08 01 FF FF 00 01 00 00 01 00 01 00 01 02 02 00 00 00 00 A2 02 D9 "
                  "02 41 01 42 01 43 01 20 01 20 01 20 01 20 01 20 01 20 01 20 01 20 01 20 01 20 01 20 01 71"),
         "bar-screen text",
         {"\"mark\":\"①\"", "\"text\":\"ABC\"", "\"flash_start\":2"},
         Short,
         1},
        {"bar settings",
         HexBytes("FE 01 00 11 97 48 04 01 02 03 00 00 55 05 55 00 00 00 CE"),
         "bar-screen settings",
         {"\"address\":5", "\"choice\":1", "\"level\":3", "\"switch\":0"},
         Short,
         5},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.frame);
        // Stops the whole test at the first row that fails to decode, since the checks below would
        // then compare fields that were never filled in. The message guards against an empty error
        // list before it takes the front.
        ASSERT_TRUE(d.ok()) << c.what << ": " << (d.errors.empty() ? "" : d.errors.front());
        // A frame meant for another card also decodes without errors, so ok() alone does not show
        // that this card took the frame as its own.
        EXPECT_FALSE(d.ignored) << c.what;
        EXPECT_EQ(d.name, c.name) << c.what;
        // The fields are dumped to JSON and each piece is searched for by itself. Pieces must be
        // spelt as the dump writes them, without a space after the colon, but their order does not
        // matter: the batch row only asks that "last":false and "last":true both turn up
        // somewhere.
        const std::string fields = framereader::Dump(d.fields);
        for (const auto& piece : c.fields) EXPECT_NE(fields.find(piece), std::string::npos) << c.what << ": " << fields;
        EXPECT_EQ(d.reply.kind, c.reply) << c.what;
        if (c.reply == S || c.reply == Short) {
            EXPECT_EQ(d.reply.command, c.replyCommand) << c.what;
        }
        // Holds for unanswered frames as well: fragment 1 of 2 expects no reply, yet it must leave
        // an effect.
        EXPECT_FALSE(d.effects.empty()) << c.what;
    }
}

TEST(CardSimDecoder, BrokenFramesAreErrorsWithoutReplyOrEffect) {
    // Works on a copy, so one good frame can serve several rows. The index is not checked and must
    // lie inside the frame: 18 is the last byte of an empty standard frame, and 17 the last of the
    // 18-byte RS485 page frame.
    auto withByte = [](Bytes b, std::size_t at, std::uint8_t value) {
        b[at] = value;
        return b;
    };
    // The last byte of this form is the XOR of the bytes after the leading FE: 98, 10, 97, 36, 01,
    // 03 and FC give D7. The "RS485 XOR" row puts D6 there, one bit off, and leaves the rest
    // intact.
    const Bytes page = HexBytes("FE 98 00 10 97 36 00 00 00 00 00 00 00 00 01 03 FC D7");
    Bytes badCrc = Rs485(Frame(kTextRecord, 0x31), 0x54, "1", true);
    // The same bit is flipped in a byte the XOR covers and in the XOR byte itself, so the two
    // changes cancel out. With only the first flip the frame would fail two checks, and the row
    // could not show that the CRC is enough to reject it.
    badCrc[badCrc.size() - 3] ^= 0x01;
    badCrc.back() ^= 0x01;  // XOR still right, so only the CRC is wrong
    // Keeps 50 of the record's 64 bytes. Frame() then wraps them with lengths that fit the
    // shortened payload, so the frame around them is sound and it is the record inside that runs
    // out.
    Bytes cutRecord(kTextRecord.begin(), kTextRecord.begin() + 50);
    // Each row breaks one thing in a frame that is otherwise well formed, so the error can be tied
    // to a single check. The weekday row, for example, keeps the date 2024-03-15, a Friday, and
    // changes only the day from 5 to 1.
    const struct {
        const char* what;
        Bytes frame;
        const char* error;
    } cases[] = {
        {"trailer", withByte(Frame({}, 0x51), 18, 0xFE), "bad trailer"},
        {"payload length field", withByte(Frame({0x03, 0xFC}, 0x66), 13, 0x03), "bad length"},
        {"reserved header bytes", withByte(Frame({}, 0x52), 11, 0x01), "bad header"},
        {"complement", Frame({0x03, 0xFD}, 0x66), "bad complement"},
        {"RS485 XOR", withByte(page, 17, 0xD6), "bad XOR"},
        {"RS485 CRC", badCrc, "bad CRC"},
        {"record cut short", Frame(cutRecord, 0x31), "payload ends"},
        {"unknown command", Frame({}, 0x99), "unknown command"},
        {"line check", Frame(HexBytes("01 00 0A 00 53 00 01 1F 41 00 06"), 0x64), "bad line check"},
        {"weekday",
         Frame(Bytes({'1', '#', '2', '0', '2', '4', '0', '3', '1', '5', '0', '1', '1', '4', '3', '0', '0', '5', '#'}),
               0x63),
         "day of the week"},
        {"bar XOR", withByte(HexBytes("FE 01 00 11 97 48 04 01 02 03 00 00 55 05 55 00 00 00 CE"), 18, 0xCF),
         "bad XOR"},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.frame);
        // Has to be an ASSERT, because the next line takes the front of the error list. The
        // expected text need only be part of the message, so the decoder may add details around
        // it.
        ASSERT_FALSE(d.ok()) << c.what;
        EXPECT_NE(d.errors.front().find(c.error), std::string::npos) << c.what << ": " << d.errors.front();
        EXPECT_EQ(d.reply.kind, ReplyShape::Kind::None) << c.what;
        EXPECT_TRUE(d.effects.empty()) << c.what;
    }

    // A bus frame for another card is no error, and the card keeps quiet.
    const Decoded other = Decode(page, "2");
    // The page frame is addressed to "1" and was decoded as card "2". That must count as ignored
    // rather than as an error, with neither a reply nor an effect, because several cards share the
    // bus and one that answers for another would disturb it.
    EXPECT_TRUE(other.ok());
    EXPECT_TRUE(other.ignored);
    EXPECT_EQ(other.reply.kind, ReplyShape::Kind::None);
    EXPECT_TRUE(other.effects.empty());
    // The long form of an address, eight parts joined by underscores, must be accepted when the
    // card's own address is the same eight parts.
    EXPECT_TRUE(Decode(Rs485({0x03, 0xFC}, 0x36, "1_2_3_4_5_6_7_8"), "1_2_3_4_5_6_7_8").ok());
}

// The card answers an image group when its last fragment arrives, and only accepts it
// when every fragment came, in order; on the network and on an RS485 line alike.
TEST(CardSimImageGroups, AGroupWithFragmentsMissingIsRefused) {
    const struct {
        const char* what;
        std::vector<unsigned> fragments;  // the numbers that arrive, of 3
        int result;                       // what the library makes of the last answer
    } cases[] = {
        {"all three in order", {1, 2, 3}, 0},
        {"the middle one lost", {1, 3}, 3},
        {"the first one lost", {2, 3}, 3},
        {"one doubled", {1, 2, 2, 3}, 3},
    };
    // mkstemp fills in the X characters and creates the file; its descriptor is closed at once
    // because EventLog opens the file by path. All eight runs, four cases on two kinds of line,
    // log to this one file, and the search at the end needs the lines of each, so Open must add to
    // the file and not empty it.
    char logPath[] = "/tmp/tavex-cardsim-groups-XXXXXX";
    const int fd = mkstemp(logPath);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const bool rs485 : {false, true}) {
        for (const auto& c : cases) {
            EventLog log;
            std::string error;
            ASSERT_TRUE(log.Open(logPath, "", error)) << error;
            // A new card for each run, so that fragments left over from a refused group cannot
            // count towards the next case, which uses the same uid.
            Card card(DecodeOptions{}, {}, "", log);
            std::vector<ReplyChunk> last;
            for (unsigned no : c.fragments) {
                const Bytes frame = Frame(ImageFragment(no, 3), 0x31);
                SplitItem item;
                // The item goes straight to the card without a splitter, so its form has to be set
                // by hand to match the bytes. On RS485 the very same standard frame travels as the
                // body of a 0x54 frame.
                item.form = rs485 ? FrameForm::Rs485 : FrameForm::Standard;
                item.bytes = rs485 ? Rs485(frame, 0x54, "1", true) : frame;
                // Overwritten for each fragment, so after the loop it holds just the answer to
                // fragment 3, with which all the cases end. Answers to earlier fragments are not
                // checked here.
                last = card.Receive(item, {rs485 ? "serial" : "udp", "test"});
            }
            Bytes answer;
            for (const auto& chunk : last) answer.insert(answer.end(), chunk.bytes.begin(), chunk.bytes.end());
            // The answer is judged by the library's own rules for the line in use. The refusals
            // expect 3 on both lines, the result the reply test below lists for refuse2; a refuse3
            // would give 4 on the network and 1 on serial.
            const int result = rs485 ? tavex::JudgeComReply(answer) : tavex::JudgeNetReply(answer, 1).result;
            EXPECT_EQ(result, c.result) << c.what << (rs485 ? " (RS485)" : "");
            // The group may be in the card's state only after an accepted upload. A refused one
            // must not leave a partial group behind.
            const auto group = card.State().imageGroups.find("000000007");
            EXPECT_EQ(group != card.State().imageGroups.end(), c.result == 0) << c.what;
        }
    }
    const std::string events = test::CardSimProcess::ReadFile(logPath);
    // One reason per faulty case: 1, 3 lacks fragment 2; 2, 3 lacks fragment 1; 1, 2, 2, 3 repeats
    // fragment 2. The log is searched as a whole, so a reason is found whichever line, network or
    // RS485, wrote it.
    for (const char* flaw :
         {"fragment 2 of 3 missing", "fragment 1 of 3 missing", "fragment 2 of 3 came more than once"}) {
        EXPECT_NE(events.find(std::string("image group 000000007 refused: ") + flaw), std::string::npos) << flaw;
    }
    unlink(logPath);
}

// What the splitter hands on, as text: "frame:standard" or "error:bad magic".
std::vector<std::string> Split(const Bytes& stream, bool byteByByte) {
    FrameSplitter splitter;
    std::vector<SplitItem> items;
    // Feeding single bytes makes the splitter carry a half-read header or frame from one call to
    // the next, as it must when a serial port or TCP connection delivers a frame in pieces.
    if (byteByByte) {
        for (std::uint8_t b : stream) splitter.Feed(&b, 1, items);
    } else {
        splitter.Feed(stream.data(), stream.size(), items);
    }
    // Marks the end of the stream. Until then an unfinished frame may still be completed, so a
    // page frame that stops at 18 of its 21 bytes can be reported as "truncated" only now.
    splitter.Flush(items);
    std::vector<std::string> out;
    for (const auto& item : items) {
        // A frame's text also carries its size, as in "frame:standard:19", so a frame cut at the
        // wrong place shows up even when its form is right.
        out.push_back(item.isError
                          ? "error:" + item.error
                          : "frame:" + std::string(FormName(item.form)) + ":" + std::to_string(item.bytes.size()));
    }
    return out;
}

TEST(CardSimSplitter, FindsFramesInAnyCutAndSkipsWhatCannotBeOne) {
    const Bytes start = Frame({}, 0x51);
    const Bytes page = Frame({0x03, 0xFC}, 0x66);
    const Bytes rs485 = HexBytes("FE 98 00 10 97 36 00 00 00 00 00 00 00 00 01 03 FC D7");
    const Bytes voice = HexBytes("FE 01 00 07 99 73 01 02 EF");
    const Bytes settings = HexBytes("FE 01 00 11 97 48 04 01 02 03 00 00 55 05 55 00 00 00 CE");
    // 2981 payload bytes and the 19 of the frame itself make 3000, the longest frame the splitter
    // accepts. The row "length above 3000" gives B9 0B, low byte first, which is 3001, and "length
    // below 19" gives 0x12, which is 18.
    const Bytes big = Frame(Bytes(2981, 0x41), 0x31);
    // A run of bad bytes gives one error and not one per byte: 00 11 22 is a single "bad magic".
    // After an error the splitter must find the next real frame by itself, which is why most of
    // the broken rows end with a good one.
    const struct {
        const char* what;
        Bytes stream;
        std::vector<std::string> items;
    } cases[] = {
        {"two frames back to back", Concat(start, page), {"frame:standard:19", "frame:standard:21"}},
        {"every form",
         Concat(Concat(rs485, voice), settings),
         {"frame:rs485:18", "frame:rs485-voice:9", "frame:bar-settings:19"}},
        {"a 3000-byte frame", big, {"frame:standard:3000"}},
        {"garbage first", Concat(HexBytes("00 11 22"), start), {"error:bad magic", "frame:standard:19"}},
        {"garbage last", Concat(start, HexBytes("00 11 22")), {"frame:standard:19", "error:bad magic"}},
        {"FE without a header",
         Concat(HexBytes("FE 00 00 00 00 00 00"), start),
         {"error:bad magic", "frame:standard:19"}},
        {"length below 19",
         Concat(HexBytes("FE 5C 4B 89 12 00 00 00"), start),
         {"error:bad length", "frame:standard:19"}},
        {"length above 3000",
         Concat(HexBytes("FE 5C 4B 89 B9 0B 00 00"), start),
         {"error:bad length", "frame:standard:19"}},
        {"bar settings of the wrong length",
         Concat(HexBytes("FE 01 00 12 97 48"), start),
         {"error:bad length", "frame:standard:19"}},
        {"truncated", Concat(start, Bytes(page.begin(), page.end() - 3)), {"frame:standard:19", "error:truncated"}},
    };
    for (const auto& c : cases) {
        // The same list is expected for both ways of feeding, so neither the errors nor their
        // order may depend on where the stream happens to be cut.
        EXPECT_EQ(Split(c.stream, false), c.items) << c.what;
        EXPECT_EQ(Split(c.stream, true), c.items) << c.what << " (byte by byte)";
    }
}

TEST(CardSimReplies, EveryPolicyGivesTheResultTheLibraryMapsItTo) {
    // Four shapes stand for the kinds of answer a card gives: a standard one, a voice answer that
    // accepts with O, the short RS485 form and the short voice form. Each is paired below with
    // policies, and the bytes built are handed to the library's own judgement.
    ReplyShape plain;
    plain.kind = ReplyShape::Kind::Standard;
    ReplyShape voice = plain;
    voice.command = 0x68;
    voice.acceptWithO = true;
    ReplyShape shortForm;
    shortForm.kind = ReplyShape::Kind::Short;
    shortForm.formByte = 0x98;
    shortForm.command = 0x36;
    ReplyShape voiceShort;
    voiceShort.kind = ReplyShape::Kind::VoiceShort;
    voiceShort.address = 1;
    using K = ReplyPolicy::Kind;
    constexpr int kUnrecognised = -1;  // the network judgement lets the next attempt run
    const struct {
        // The two judgements differ for the same bytes, so each row gives both. An accepted short
        // RS485 answer is 0 on serial but is not recognised on the network, and garbage is 1 on
        // serial while the network goes on to its next attempt.
        const char* what;
        ReplyShape shape;
        ReplyPolicy policy;
        int net;  // network result, kUnrecognised for "next attempt"
        int com;  // serial result
    } cases[] = {
        {"accept", plain, {K::Accept, 0}, 0, 0},
        {"refuse2", plain, {K::Refuse2, 0}, 3, 3},
        {"refuse3", plain, {K::Refuse3, 0}, 4, 1},
        {"garbage", plain, {K::Garbage, 0}, kUnrecognised, 1},
        {"pieces, judged whole", plain, {K::Pieces, 5}, 0, 0},
        {"voice accept", voice, {K::Accept, 0}, 0, 0},
        {"voice refuse2", voice, {K::Refuse2, 0}, kUnrecognised, 3},
        {"RS485 accept", shortForm, {K::Accept, 0}, kUnrecognised, 0},
        {"RS485 refuse2", shortForm, {K::Refuse2, 0}, 3, 3},
        {"RS485 refuse3", shortForm, {K::Refuse3, 0}, 4, 1},
        {"RS485 voice refuse2", voiceShort, {K::Refuse2, 0}, 3, 3},
        {"RS485 voice accept", voiceShort, {K::Accept, 0}, kUnrecognised, 0},
    };
    for (const auto& c : cases) {
        const auto chunks = BuildReply(c.shape, c.policy);
        // The code below reads the first chunk, so an empty reply has to stop the test here. That
        // is also why the silent policy, which builds no chunks, is checked after the loop and not
        // as a row.
        ASSERT_FALSE(chunks.empty()) << c.what;
        Bytes all;
        for (const auto& chunk : chunks) all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
        const auto net = tavex::JudgeNetReply(all, 1);
        // The result is compared only if the judgement says stop; otherwise the answer settled
        // nothing and counts as kUnrecognised.
        EXPECT_EQ(net.stop ? net.result : kUnrecognised, c.net) << c.what;
        EXPECT_EQ(tavex::JudgeComReply(all), c.com) << c.what;
        // Applies to the pieces policy, whose answer comes in more than one chunk. If the first
        // piece already stopped the judgement, the library would decide on half an answer. The
        // delay of the second chunk is the 5 given in the policy.
        if (chunks.size() > 1) {
            // The first piece alone settles nothing.
            EXPECT_FALSE(tavex::JudgeNetReply(chunks.front().bytes, 1).stop) << c.what;
            EXPECT_EQ(chunks[1].delayMs, 5) << c.what;
        }
    }
    EXPECT_TRUE(BuildReply(plain, {K::Silent, 0}).empty());
    // A late answer is still one whole chunk; the policy's number becomes the delay in
    // milliseconds before it is sent.
    const auto late = BuildReply(plain, {K::Late, 250});
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].delayMs, 250);

    std::vector<ReplyPolicy> policies;
    std::string error;
    // "pieces" is given without a number and takes 5 as its default, as the name "pieces:5" shows
    // below.
    EXPECT_TRUE(ParseReplyPolicies("silent,late:20,pieces", policies, error));
    ASSERT_EQ(policies.size(), 3u);
    // The plan hands out one policy per call in the order given and then stays on the last one:
    // the fourth Next() on this list of three gives "pieces:5" again.
    ReplyPlan plan(policies);
    EXPECT_EQ(PolicyName(plan.Next()), "silent");
    EXPECT_EQ(PolicyName(plan.Next()), "late:20");
    EXPECT_EQ(PolicyName(plan.Next()), "pieces:5");
    EXPECT_EQ(PolicyName(plan.Next()), "pieces:5");
    // Covers an empty list, a delay that is missing or not a number, an unknown name, an empty
    // entry after a comma, and a number on a policy that takes none.
    for (const char* bad : {"", "late", "late:x", "refuse4", "accept,", "silent:3"}) {
        EXPECT_FALSE(ParseReplyPolicies(bad, policies, error)) << bad;
    }
}

}  // namespace
}  // namespace cardsim
