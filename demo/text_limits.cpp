// SPDX-License-Identifier: Apache-2.0
#include "text_limits.h"

#include <algorithm>

namespace {

// Frame start, address, length, mark, command, four fixed bytes, options, characters per
// screen, one, loops and the screen count; the XOR check at the end.
constexpr int kBarHeaderBytes = 18 + 1;
// Each screen: its number, effects, speed, prefix, flash and three spare bytes.
constexpr int kBarScreenHeaderBytes = 12;
// Bytes below this stand alone; from it on a byte starts a double-byte character.
constexpr unsigned char kDoubleByteFloor = 0xA0;

bool CutSplitsCharacter(const QByteArray& screen) {
    const auto singles = std::count_if(screen.begin(), screen.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < kDoubleByteFloor; });
    return singles % 2 != 0;
}

int ScreenBytes(int cells, int prefixLength, bool withPrefix) {
    return kBarScreenHeaderBytes + (withPrefix ? 2 * prefixLength : 0) + 2 * cells;
}

}  // namespace

int BarScreenFrameBytes(const QByteArray& gbk, int charsPerScreen, int prefixLength, bool withPrefix, bool keepWhole) {
    const int cells = 2 * charsPerScreen - prefixLength;
    if (cells <= 0) return 0;
    keepWhole = keepWhole && cells >= 2;
    qsizetype screens = 0;
    for (qsizetype start = 0; start < gbk.size();) {
        ++screens;
        const qsizetype end = std::min(gbk.size(), start + cells);
        // A character split at a screen's end starts the next screen instead.
        start = keepWhole && end < gbk.size() && CutSplitsCharacter(gbk.mid(start, end - start)) ? end - 1 : end;
    }
    return kBarHeaderBytes + static_cast<int>(screens) * ScreenBytes(cells, prefixLength, withPrefix);
}

int BarScreenTextLimit(int charsPerScreen, int prefixLength, bool withPrefix) {
    const int cells = 2 * charsPerScreen - prefixLength;
    if (cells <= 0) return 0;
    return (kFrameBytes - kBarHeaderBytes) / ScreenBytes(cells, prefixLength, withPrefix) * cells;
}
