// SPDX-License-Identifier: Apache-2.0
#include "framereader/frame_splitter.h"

#include <algorithm>

#include "framereader/command_table.h"

namespace framereader {

const char* FormName(FrameForm form) {
    switch (form) {
        case FrameForm::Standard:
            return "standard";
        case FrameForm::Rs485:
            return "rs485";
        case FrameForm::Rs485Voice:
            return "rs485-voice";
        case FrameForm::BarContent:
            return "bar-content";
        case FrameForm::BarSettings:
            return "bar-settings";
    }
    return "?";
}

namespace {

struct Shape {
    FrameForm form;
    std::size_t minimum;
};

SplitItem Error(std::string error, const std::uint8_t* bytes, std::size_t count, std::string detail) {
    SplitItem item;
    item.isError = true;
    item.error = std::move(error);
    item.detail = std::move(detail);
    item.bytes.assign(bytes, bytes + count);
    return item;
}

}  // namespace

void FrameSplitter::Skip(const std::uint8_t* bytes, std::size_t count) {
    constexpr std::size_t kSample = 64;
    for (std::size_t i = 0; i < count && sample_.size() < kSample; ++i) sample_.push_back(bytes[i]);
    skipped_ += count;
    start_ += count;
}

void FrameSplitter::ReportSkipped(std::vector<SplitItem>& out) {
    if (skipped_ > 0 && !skipQuietly_) {
        SplitItem item = Error("bad magic", sample_.data(), sample_.size(),
                               std::to_string(skipped_) + " byte(s) that start no frame");
        out.push_back(std::move(item));
    }
    skipped_ = 0;
    sample_.clear();
    skipQuietly_ = false;
}

void FrameSplitter::Feed(const std::uint8_t* data, std::size_t count, std::vector<SplitItem>& out) {
    buffer_.insert(buffer_.end(), data, data + count);
    for (;;) {
        const std::uint8_t* p = buffer_.data() + start_;
        const std::size_t n = buffer_.size() - start_;
        if (n == 0) break;

        if (p[0] != 0xFE) {
            Skip(p, static_cast<std::size_t>(std::find(p, p + n, std::uint8_t{0xFE}) - p));
            continue;
        }

        std::size_t total = 0;
        FrameForm form = FrameForm::Standard;
        if (n >= 4 && p[1] == 0x5C && p[2] == 0x4B && p[3] == 0x89) {
            if (n < 8) break;
            const std::uint32_t length = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint32_t>(p[7]) << 24);
            if (length < 19 || length > kMaxFrameBytes) {
                ReportSkipped(out);
                out.push_back(
                    Error("bad length", p, 8,
                          "standard frame announces " + std::to_string(length) + " bytes (19 to 3000 possible)"));
                start_ += 1;
                skipQuietly_ = true;
                continue;
            }
            total = length;
        } else {
            // Every other form is told apart by bytes 1, 4 and 5.
            if (n < 6) break;
            Shape shape{};
            if (p[4] == 0x97 && p[5] == bar_screen_codes::kContent)
                shape = {FrameForm::BarContent, 19};
            else if (p[4] == 0x97 && p[5] == bar_screen_codes::kSettings)
                shape = {FrameForm::BarSettings, 19};
            else if (p[4] == 0x99 && p[5] == 0x73)
                shape = {FrameForm::Rs485Voice, 7};
            else if (p[1] == 0x98 && p[4] == 0x97)
                shape = {FrameForm::Rs485, 16};
            else {
                Skip(p, 1);
                continue;
            }
            const std::size_t length = static_cast<std::size_t>((p[2] << 8) | p[3]) + 2;
            const bool fits = shape.form == FrameForm::BarSettings
                                  ? length == 19
                                  : length >= shape.minimum && length <= kMaxFrameBytes;
            if (!fits) {
                ReportSkipped(out);
                out.push_back(
                    Error("bad length", p, 6,
                          std::string(FormName(shape.form)) + " frame announces " + std::to_string(length) + " bytes"));
                start_ += 1;
                skipQuietly_ = true;
                continue;
            }
            form = shape.form;
            total = length;
        }

        ReportSkipped(out);
        if (n < total) break;
        SplitItem item;
        item.form = form;
        item.bytes.assign(p, p + total);
        out.push_back(std::move(item));
        start_ += total;
    }
    Compact();
}

void FrameSplitter::Flush(std::vector<SplitItem>& out) {
    ReportSkipped(out);
    const std::size_t n = Pending();
    if (n > 0) {
        const std::uint8_t* p = buffer_.data() + start_;
        std::string detail = std::to_string(n) + " byte(s) of an unfinished frame";
        if (n >= 8 && p[1] == 0x5C && p[2] == 0x4B && p[3] == 0x89) {
            const std::uint32_t length = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<std::uint32_t>(p[7]) << 24);
            detail = std::to_string(n) + " of " + std::to_string(length) + " bytes arrived";
        } else if (n >= 6) {
            detail = std::to_string(n) + " of " + std::to_string(((p[2] << 8) | p[3]) + 2) + " bytes arrived";
        }
        out.push_back(Error("truncated", p, n, detail));
    }
    buffer_.clear();
    start_ = 0;
}

void FrameSplitter::Compact() {
    if (start_ == 0) return;
    if (start_ >= buffer_.size()) {
        buffer_.clear();
    } else {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    }
    start_ = 0;
}

}  // namespace framereader
