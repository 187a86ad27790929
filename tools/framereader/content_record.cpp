// SPDX-License-Identifier: Apache-2.0
// Content records (command 0x31): internal text, date and time, collected-data and
// line-up templates, image-group fragments. A batch is several records back to back;
// only the last ends with "-1,".
#include <cstdlib>
#include <vector>

#include "framereader/command_table.h"
#include "framereader/payload_reader.h"

namespace framereader {
namespace {

// Decodes the content records of one payload into a list of JSON items, a summary and, for image
// fragments, the raw plane bytes. ReadContentRecords calls ReadRecord until the payload is used up
// or an error is noted; the shared Reader carries the position from one record to the next.
// ReadRecord reads the common head, lets the kind byte choose between the two layouts that follow,
// and hands the data of dates and templates to a block reader of their own. Its return value tells
// only whether "-1," closed the record, not whether decoding worked.
const char* KindName(std::uint8_t kind) {
    switch (kind) {
        case content_kinds::kInternalText:
            return "internal text";
        case content_kinds::kDateTime:
            return "date and time";
        case content_kinds::kCollectedTemplate:
            return "collected-data template";
        case content_kinds::kLineUpTemplate:
            return "line-up template";
        case content_kinds::kImageFragment:
            return "image-group fragment";
        default:
            return nullptr;
    }
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int Digit(std::uint8_t c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Ten layout values are packed into seven bytes. The top bit of byte 2 is d8 and has to be
// repeated in byte 3: with 0x85 in byte 2, d8 is 1 and d9 is 5, and byte 3 must be 0x80 or above.
// Byte 4 holds two values, so 0x12 gives d1 = 1 and d2 = 2.
void ReadDateTimeBlock(std::span<const std::uint8_t> block, Json& item, FrameReading& d) {
    Check(d, "date-time block", block.size() == 7,
          "date-time block of " + std::to_string(block.size()) + " bytes, 7 expected");
    // A block of another size is left undecoded, since the fixed indexes below need all seven
    // bytes.
    if (block.size() != 7) return;
    Json v = Json::array();
    v.push_back(block[4] >> 4);    // d1
    v.push_back(block[4] & 0xF);   // d2
    v.push_back(block[5] >> 4);    // d3
    v.push_back(block[5] & 0xF);   // d4
    v.push_back(block[6] & 0xF);   // d5
    v.push_back(block[0]);         // d6
    v.push_back(block[1]);         // d7
    v.push_back(block[2] >> 7);    // d8
    v.push_back(block[2] & 0x7F);  // d9
    v.push_back(block[3] & 0x7F);  // d10
    item["layout"] = std::move(v);
    Check(d, "date-time flags", (block[2] >> 7) == (block[3] >> 7) && (block[6] >> 4) == 0,
          "date-time block bytes 2/3 disagree on d8, or byte 6 has a high half");
}

// Only byte 1 (the type) and bytes 4 and 5 (the extras) vary; bytes 0, 2 and 3 must be 1 and bytes
// 6 to 16 zero.
void ReadCollectedTemplate(std::span<const std::uint8_t> block, Json& item, FrameReading& d) {
    Check(d, "template block", block.size() == 17,
          "collected-data template block of " + std::to_string(block.size()) + " bytes, 17 expected");
    if (block.size() != 17) return;
    item["type_no"] = block[1];
    item["extra"] = Hex(block.data() + 4, 2);
    bool zeros = block[0] == 1 && block[2] == 1 && block[3] == 1;
    for (std::size_t i = 6; i < 17; ++i) zeros = zeros && block[i] == 0;
    Check(d, "template block", zeros, "collected-data template block has unexpected fixed bytes");
}

// Bytes 0 and 1 vary, and the other six must be 08 01 00 00 00 00.
void ReadLineUpTemplate(std::span<const std::uint8_t> block, Json& item, FrameReading& d) {
    Check(d, "template block", block.size() == 8,
          "line-up template block of " + std::to_string(block.size()) + " bytes, 8 expected");
    if (block.size() != 8) return;
    item["first"] = block[0];
    item["extra"] = Hex(block.data() + 1, 1);
    Check(d, "template block",
          block[2] == 8 && block[3] == 1 && block[4] == 0 && block[5] == 0 && block[6] == 0 && block[7] == 0,
          "line-up template block has unexpected fixed bytes");
}

// One record; true when it ended with "-1,".
bool ReadRecord(Reader& r, FrameReading& d, Json& records, std::string& summary) {
    // Kept so that record_bytes can be worked out at the end, as the reader's position runs on
    // through the whole batch.
    const std::size_t begin = r.pos();
    Json item = Json::object();
    const std::string uid = r.text(9);
    Check(d, "uid", AllDigits(uid), "UID field \"" + uid + "\" is not nine digits");
    item["uid"] = uid;
    Check(d, "record", r.u8() == ',', "no \",\" after the UID");
    const auto head = r.take(3);
    item["head"] = Hex(head.data(), 3);
    Check(d, "record", r.text(12) == "010101991231", "fixed text 010101991231 missing");
    const std::uint32_t blockLength = r.le32();
    const auto marker = r.take(3);
    Check(d, "record", marker[0] == 0x55 && marker[1] == 0xAA && marker[2] == 0, "55 aa 00 missing at 29");
    const std::uint8_t rawByte = r.u8();
    const std::uint8_t kind = r.u8();
    const char* kindName = KindName(kind);
    // What follows depends on the kind, so an unknown one cannot be read further, and its item is
    // not added to the records.
    if (!kindName) {
        d.errors.push_back("unknown content kind " + HexByte(kind));
        return false;
    }
    item["kind"] = std::string(1, static_cast<char>(kind));
    item["what"] = kindName;
    // The block length counts from the 55 AA 00 marker at byte 29 up to the data length field:
    // bytes 29 to 47 are 19 for internal text, and bytes 29 to 42 are 14 for the other kinds.
    Check(d, "record", blockLength == (kind == content_kinds::kInternalText ? 19u : 14u),
          "block length " + std::to_string(blockLength) + " does not fit kind " +
              std::string(1, static_cast<char>(kind)));
    item["raw_byte"] = rawByte;
    // Each of these declarations is evaluated in full before the next, so the bytes are read in
    // wire order.
    const std::uint8_t d34 = r.u8(), d35 = r.u8(), d36 = r.u8(), d37 = r.u8(), d38 = r.u8();
    item["switch_flag"] = d34 == '1' ? 1 : 0;
    item["option_digit"] = Digit(d35);
    // The wire digits "1", "2" and "3" become 0, 1 and 2. Other bytes also become 0, but the check
    // below reports them.
    item["colour_mode"] = d37 == '2' ? 1 : d37 == '3' ? 2 : 0;
    Check(d, "record", (d34 == '1' || d34 == '2') && d35 >= '1' && d35 <= '3' && d37 >= '1' && d37 <= '3' && d38 == '1',
          "display digits at 34..38 out of range");
    const unsigned variant = r.le16();
    // Fragments use the same two places differently: byte 36 marks the first fragment, and bytes
    // 39 and 40 hold the image count instead of a variant.
    if (kind == content_kinds::kImageFragment) {
        Check(d, "record", d36 == '1' || d36 == '2', "fragment mark at 36 is neither 1 nor 2");
        item["first_fragment"] = d36 == '1';
        item["image_count"] = variant;
    } else {
        Check(d, "record", d36 == '1', "byte 36 is not \"1\"");
        item["variant"] = variant;
    }
    int width = 0, height = 0;
    if (kind == content_kinds::kInternalText) {
        // The width travels in units of eight and the height in single ones: a wire width of 8
        // means 64.
        width = static_cast<int>(r.le16()) * 8;
        height = static_cast<int>(r.le16());
        item["width"] = width;
        item["height"] = height;
        const std::uint8_t e1 = r.u8(), e23 = r.u8();
        item["extra"] = Json::array();
        item["extra"].push_back(e1);
        item["extra"].push_back(e23 >> 4);
        item["extra"].push_back(e23 & 0xF);
        Check(d, "record", r.u8() == 0, "byte 47 is not zero");
    } else {
        Check(d, "record", r.u8() == 0 && r.u8() == 0, "bytes 41..42 are not zero");
    }
    const std::uint32_t dataLength = r.le32();
    // The data length includes the 10 trailer bytes, so a 7-byte date-time block is sent as 17.
    // Without this test the unsigned subtraction below would wrap: 9 - 10 would ask for 4294967295
    // bytes.
    if (dataLength < 10) {
        d.errors.push_back("data length " + std::to_string(dataLength) + " below the 10 trailer bytes");
        return false;
    }
    const auto data = r.take(dataLength - 10);
    const auto trailer = r.take(10);
    Check(d, "record", trailer[0] == 0xFF && trailer[1] == 0x00, "record trailer does not start with ff 00");
    // Three little-endian numbers, so 2C 01 is 300. The first is a sequence or item number; for
    // fragments the other two are the count and the fragment's own number.
    const unsigned t2 = trailer[2] | (trailer[3] << 8);
    const unsigned t4 = trailer[4] | (trailer[5] << 8);
    const unsigned t6 = trailer[6] | (trailer[7] << 8);
    bool last = false;
    // The length is tested first so that the peeks stay within the payload. The ending cannot be
    // mistaken for a next record, which begins with the digits of its UID.
    if (r.left() >= 3 && r.peek(0) == '-' && r.peek(1) == '1' && r.peek(2) == ',') {
        r.take(3);
        last = true;
    }
    item["last"] = last;

    // The conversion drops leading zeros for the summary, so "000000012" is shown as 12; the item
    // keeps all nine digits.
    std::string line = std::string(kindName) + " uid " + std::to_string(std::atoll(uid.c_str()));
    switch (kind) {
        case content_kinds::kInternalText:
            PutText(item, "text", data);
            item["sequence_no"] = t2;
            line += " \"" + TextOf(data) + "\"";
            break;
        case content_kinds::kDateTime:
            ReadDateTimeBlock(data, item, d);
            item["sequence_no"] = t2;
            break;
        case content_kinds::kCollectedTemplate:
            ReadCollectedTemplate(data, item, d);
            item["sequence_no"] = t2;
            break;
        case content_kinds::kLineUpTemplate:
            ReadLineUpTemplate(data, item, d);
            item["sequence_no"] = t2;
            break;
        case content_kinds::kImageFragment:
            item["item_no"] = t2;
            item["fragment_count"] = t4;
            item["fragment_no"] = t6;
            item["fragment_bytes"] = static_cast<unsigned>(data.size());
            // Fragments count from 1. The first mark has to be on number 1 and on no other, and
            // "-1," on the last and on no other: fragment 2 of 3 carries "2" at byte 36 and has no
            // ending.
            Check(d, "fragment", t4 >= 1 && t6 >= 1 && t6 <= t4 && (t6 == 1) == (d36 == '1') && last == (t6 == t4),
                  "fragment " + std::to_string(t6) + " of " + std::to_string(t4) +
                      " disagrees with its first mark or its \"-1,\" ending");
            line += " fragment " + std::to_string(t6) + "/" + std::to_string(t4) + " (" + std::to_string(data.size()) +
                    " bytes)";
            break;
    }
    // Other kinds travel as piece 1 of 1, so the count and number places hold fixed ones here.
    if (kind != content_kinds::kImageFragment) {
        Check(d, "record",
              trailer[4] == 1 && trailer[5] == 0 && trailer[6] == 1 && trailer[7] == 0 && trailer[8] == 0 &&
                  trailer[9] == 0,
              "record trailer fixed bytes 01 00 01 00 00 00 missing");
    }
    // The size includes the "-1," ending when there is one.
    item["record_bytes"] = static_cast<unsigned>(r.pos() - begin);
    if (!summary.empty()) summary += "; ";
    summary += line;

    // Planes are added in the order of the records, one for each fragment, and the item itself
    // carries only the byte count.
    if (kind == content_kinds::kImageFragment) d.planes.emplace_back(data.begin(), data.end());
    records.push_back(item);
    return last;
}

}  // namespace

void ReadContentRecords(std::span<const std::uint8_t> payload, FrameReading& d) {
    Reader r(payload);
    Json records = Json::array();
    std::string summary;
    Check(d, "payload", !payload.empty(), "empty content payload");
    while (!r.done() && d.ok()) {
        // ReadRecord adds its item before it returns true, so records.size() is the number,
        // counted from 1, of the record that ended too early.
        if (ReadRecord(r, d, records, summary) && !r.done()) {
            Check(d, "batch", false,
                  "record " + std::to_string(records.size()) + " ends with \"-1,\" but more bytes follow");
        }
    }
    // The count and the single record's name have to be taken before records is moved into the
    // fields.
    const std::size_t count = records.size();
    d.name = count == 1 ? records[0]["what"].get<std::string>() : "content batch";
    d.fields["records"] = std::move(records);
    d.summary = count > 1 ? "batch of " + std::to_string(count) + ": " + summary : summary;
}

}  // namespace framereader
