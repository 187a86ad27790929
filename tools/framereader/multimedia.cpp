// SPDX-License-Identifier: Apache-2.0
// Multimedia fragments (0x6C short form, 0x78 long form): a header, the fragment's
// number and count, and a piece of pixel planes.
#include <vector>

#include "framereader/command_table.h"
#include "framereader/payload_reader.h"

namespace framereader {

void ReadMultimedia(std::uint8_t command, std::span<const std::uint8_t> payload, FrameReading& d) {
    const bool longForm = command == commands::kMultimediaLong;
    d.name = longForm ? "multimedia (long form)" : "multimedia (short form)";
    Reader r(payload);
    Json& f = d.fields;
    if (longForm) {
        f["x"] = r.le16() * 8;
        f["y"] = r.le16();
        f["width"] = r.le16() * 8;
        f["height"] = r.le16();
        Check(d, "multimedia", r.le16() == 0, "bytes 25..26 are not zero");
    } else {
        f["a10"] = r.u8();
        f["a11"] = r.u8();
        Check(d, "multimedia", r.le16() == 0, "bytes 19..20 are not zero");
    }
    const unsigned count = r.le16();
    const unsigned number = r.le16();
    const std::size_t bytes = r.left();
    f["fragment_count"] = count;
    f["fragment_no"] = number;
    f["fragment_bytes"] = static_cast<unsigned>(bytes);
    Check(d, "fragment", count >= 1 && number < count,
          "fragment " + std::to_string(number) + " of " + std::to_string(count) + " (numbered from 0)");
    d.summary = d.name + ": fragment " + std::to_string(number + 1) + "/" + std::to_string(count) + " (" +
                std::to_string(bytes) + " bytes)";
    const auto data = r.rest();
    d.planes.emplace_back(data.begin(), data.end());
}

}  // namespace framereader
