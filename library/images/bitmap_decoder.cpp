// SPDX-License-Identifier: Apache-2.0
#include "images/bitmap_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "images/little_endian_words.h"
#include "platform/platform.h"

namespace {

// No single block the decoder asks for may exceed what the largest accepted image needs
// (16-bit RGBA at the pixel limit, with its filter bytes); a corrupt size field then
// gives a refusal instead of a huge allocation.
constexpr std::size_t kMaxDecoderBlock = std::size_t{1} << 28;

void* DecoderMalloc(std::size_t size) { return size > kMaxDecoderBlock ? nullptr : std::malloc(size); }
void* DecoderRealloc(void* block, std::size_t size) {
    return size > kMaxDecoderBlock ? nullptr : std::realloc(block, size);
}

}  // namespace

// The decoder is limited to the two formats hosts use for display images. Its asserts
// are off: a malformed file must give a refusal, never an abort inside the host.
#define STBI_MALLOC(size) DecoderMalloc(size)
#define STBI_REALLOC(block, size) DecoderRealloc(block, size)
#define STBI_FREE(block) std::free(block)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_ASSERT(x) ((void)0)
#define STBI_MAX_DIMENSIONS (1 << 16)
#include <stb_image.h>

namespace tavex {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kMaxFileSize = std::size_t{256} << 20;

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void PutLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

// Channels wider than eight bits (10-bit colour) keep their eight most significant bits.
std::uint32_t TopEightBits(std::uint32_t mask) {
    int bits = 0;
    for (std::uint32_t m = mask; m != 0; m &= m - 1) ++bits;
    for (; bits > 8; --bits) mask &= mask - 1;
    return mask;
}

bool IsPng(const std::uint8_t* bytes, std::size_t size) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return size >= 8 && std::equal(kSignature, kSignature + 8, bytes);
}

struct StbPixels {
    stbi_uc* pixels = nullptr;
    ~StbPixels() { stbi_image_free(pixels); }
};

// The BMP header variants differ in where palettes and colour masks live, and the
// decoder's own header reading gets some of them wrong (core-header palettes, masks
// inside V3 headers, palettes shorter than the indices used). So the header is read
// here, checked, and the file rewritten into one plain form the decoder reads reliably:
// a 40-byte info header followed by either a full palette or three colour masks. The
// pixel rows are not copied: the decoder reads the new head and then the file's rows.
struct CanonicalBmp {
    std::vector<std::uint8_t> head;
    std::span<const std::uint8_t> rows;
    // What the direct row reader needs.
    int width = 0;
    int height = 0;
    bool topDown = false;
    std::uint32_t bitsPerPixel = 0;
    std::size_t stride = 0;
};

std::optional<CanonicalBmp> Canonical(const std::uint8_t* bytes, std::size_t size) {
    if (size < kFileHeaderSize + 16 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    const std::uint64_t offset = Le32(bytes + 10);
    const std::uint32_t headerSize = Le32(bytes + 14);
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124) {
        return std::nullopt;
    }
    if (kFileHeaderSize + headerSize > size) return std::nullopt;
    const std::uint8_t* h = bytes + kFileHeaderSize;

    std::int64_t width, height;
    std::uint32_t planes, bpp, compression = 0, coloursUsed = 0;
    if (core) {
        width = Le16(h + 4);
        height = Le16(h + 6);
        planes = Le16(h + 8);
        bpp = Le16(h + 10);
    } else {
        width = static_cast<std::int32_t>(Le32(h + 4));
        height = static_cast<std::int32_t>(Le32(h + 8));
        planes = Le16(h + 12);
        bpp = Le16(h + 14);
        compression = Le32(h + 16);
        coloursUsed = Le32(h + 32);
    }
    const bool topDown = height < 0;
    const std::int64_t rows = topDown ? -height : height;
    if (planes != 1 || width <= 0 || rows <= 0 || width * rows > kMaxDecodedPixels) return std::nullopt;

    const bool paletted = bpp == 1 || bpp == 4 || bpp == 8;
    const bool masked = bpp == 16 || bpp == 32;
    if (!paletted && !masked && bpp != 24) return std::nullopt;
    if (core && masked) return std::nullopt;
    // 0 = plain; 3 = colour masks, meaningful for 16 and 32 bits only.
    if (compression != 0 && !(compression == 3 && masked)) return std::nullopt;

    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    const std::uint64_t lastRow = (static_cast<std::uint64_t>(width) * bpp + 7) / 8;
    const std::uint64_t pixelStart = kFileHeaderSize + headerSize;
    // Some writers leave out the padding of the last row; everything else must be there.
    if (offset < pixelStart || offset + stride * static_cast<std::uint64_t>(rows - 1) + lastRow > size) {
        return std::nullopt;
    }

    std::vector<std::uint8_t> extra;  // palette or masks, as they follow the info header
    if (paletted) {
        const std::size_t fullPalette = std::size_t{1} << bpp;
        const std::size_t entrySize = core ? 3 : 4;
        std::size_t wanted = coloursUsed == 0 || coloursUsed > fullPalette ? fullPalette : coloursUsed;
        // With colour masks after an info header the palette would follow them; neither
        // occurs for paletted files, so the palette starts right after the header.
        const std::size_t present = static_cast<std::size_t>((offset - pixelStart) / entrySize);
        wanted = std::min(wanted, present);
        if (wanted == 0) return std::nullopt;
        // Indices beyond the stored palette show black, as they would with a zeroed table.
        extra.assign(fullPalette * 4, 0);
        for (std::size_t i = 0; i < wanted; ++i) {
            const std::uint8_t* entry = bytes + pixelStart + i * entrySize;
            std::copy(entry, entry + 3, extra.begin() + static_cast<std::ptrdiff_t>(i * 4));
        }
    } else if (masked) {
        std::uint32_t red, green, blue;
        if (compression == 3) {
            // Masks follow a 40-byte header, or are its fields at the same place in the
            // longer headers.
            const std::size_t at = kFileHeaderSize + kInfoHeaderSize;
            if (at + 12 > size) return std::nullopt;
            if (headerSize == 40 && offset < at + 12) return std::nullopt;
            red = Le32(bytes + at);
            green = Le32(bytes + at + 4);
            blue = Le32(bytes + at + 8);
        } else if (bpp == 16) {
            red = 0x7C00;
            green = 0x03E0;
            blue = 0x001F;
        } else {
            red = 0x00FF0000;
            green = 0x0000FF00;
            blue = 0x000000FF;
        }
        if (red == 0 || green == 0 || blue == 0) return std::nullopt;
        red = TopEightBits(red);
        green = TopEightBits(green);
        blue = TopEightBits(blue);
        extra.resize(12);
        PutLe32(extra.data(), red);
        PutLe32(extra.data() + 4, green);
        PutLe32(extra.data() + 8, blue);
    }

    const std::uint64_t pixelBytes = stride * static_cast<std::uint64_t>(rows);
    const std::size_t headSize = kFileHeaderSize + kInfoHeaderSize + extra.size();
    CanonicalBmp canonical;
    canonical.head.assign(headSize, 0);
    std::uint8_t* o = canonical.head.data();
    o[0] = 'B';
    o[1] = 'M';
    PutLe32(o + 2, static_cast<std::uint32_t>(headSize + pixelBytes));
    PutLe32(o + 10, static_cast<std::uint32_t>(headSize));
    std::uint8_t* info = o + kFileHeaderSize;
    PutLe32(info, kInfoHeaderSize);
    PutLe32(info + 4, static_cast<std::uint32_t>(width));
    PutLe32(info + 8, static_cast<std::uint32_t>(topDown ? -rows : rows));
    PutLe16(info + 12, 1);
    PutLe16(info + 14, bpp);
    PutLe32(info + 16, masked ? 3 : 0);
    PutLe32(info + 32, paletted ? static_cast<std::uint32_t>(std::size_t{1} << bpp) : 0);
    std::copy(extra.begin(), extra.end(), o + kFileHeaderSize + kInfoHeaderSize);
    // A missing padding of the last row reads as zeros.
    const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(pixelBytes, size - offset));
    canonical.rows = std::span<const std::uint8_t>(bytes + offset, available);
    canonical.width = static_cast<int>(width);
    canonical.height = static_cast<int>(rows);
    canonical.topDown = topDown;
    canonical.bitsPerPixel = bpp;
    canonical.stride = static_cast<std::size_t>(stride);
    return canonical;
}

// Presents the new head and the file's rows to the decoder as one stream.
class JoinedStream {
public:
    explicit JoinedStream(const CanonicalBmp& bmp) : bmp_(bmp) {}

    static int Read(void* user, char* out, int size) {
        auto& self = *static_cast<JoinedStream*>(user);
        int done = 0;
        while (done < size && self.at_ < self.total()) {
            const bool inHead = self.at_ < self.bmp_.head.size();
            const std::uint8_t* from =
                inHead ? self.bmp_.head.data() + self.at_ : self.bmp_.rows.data() + (self.at_ - self.bmp_.head.size());
            const std::size_t left = inHead ? self.bmp_.head.size() - self.at_ : self.total() - self.at_;
            const std::size_t n = std::min(left, static_cast<std::size_t>(size - done));
            std::copy(from, from + n, out + done);
            done += static_cast<int>(n);
            self.at_ += n;
        }
        return done;
    }
    static void Skip(void* user, int n) {
        auto& self = *static_cast<JoinedStream*>(user);
        if (n < 0) {
            self.at_ -= std::min(self.at_, static_cast<std::size_t>(-static_cast<std::int64_t>(n)));
        } else {
            self.at_ = std::min(self.total(), self.at_ + static_cast<std::size_t>(n));
        }
    }
    static int Eof(void* user) {
        auto& self = *static_cast<JoinedStream*>(user);
        return self.at_ >= self.total() ? 1 : 0;
    }

private:
    std::size_t total() const { return bmp_.head.size() + bmp_.rows.size(); }

    const CanonicalBmp& bmp_;
    std::size_t at_ = 0;
};

// Blue, green, red triples to red, green, blue, eight pixels (three 64-bit words) at a
// time: seen as one 192-bit number, every third byte moves two bytes up, the one two
// places after it two bytes down, the middle one stays. Moving across a word boundary
// takes the neighbouring word's bytes in.
struct SwapMasks {
    std::uint64_t stay[3] = {0, 0, 0};
    std::uint64_t fromAbove[3] = {0, 0, 0};  // output bytes taken from two bytes higher
    std::uint64_t fromBelow[3] = {0, 0, 0};  // output bytes taken from two bytes lower
};

constexpr SwapMasks MakeSwapMasks() {
    SwapMasks masks;
    for (int byte = 0; byte < 24; ++byte) {
        const std::uint64_t lane = std::uint64_t{0xFF} << (8 * (byte % 8));
        std::uint64_t* const kind[3] = {masks.fromAbove, masks.stay, masks.fromBelow};
        kind[byte % 3][byte / 8] |= lane;
    }
    return masks;
}

constexpr SwapMasks kSwap = MakeSwapMasks();

void SwapOuterBytesOfEight(const std::uint8_t* in, std::uint8_t* out) {
    const std::uint64_t w0 = LoadLe64(in), w1 = LoadLe64(in + 8), w2 = LoadLe64(in + 16);
    // Each output word: its own middle bytes, bytes from two higher, bytes from two lower.
    const auto word = [](int j, std::uint64_t own, std::uint64_t below, std::uint64_t above) {
        const std::uint64_t down = (own >> 16) | (above << 48);
        const std::uint64_t up = (own << 16) | (below >> 48);
        return (own & kSwap.stay[j]) | (down & kSwap.fromAbove[j]) | (up & kSwap.fromBelow[j]);
    };
    StoreLe64(out, word(0, w0, 0, w1));
    StoreLe64(out + 8, word(1, w1, w0, w2));
    StoreLe64(out + 16, word(2, w2, w1, 0));
}

// 24-bit rows are plain blue, green, red triples: copied straight from the file, which
// is many times faster than the decoder's byte-wise stream. Canonical has checked that
// every row's pixels lie in the file (only the last row's padding may be missing).
DecodedBitmap DecodeBgrRows(const CanonicalBmp& bmp) {
    DecodedBitmap bitmap;
    bitmap.width = bmp.width;
    bitmap.height = bmp.height;
    const std::size_t rowBytes = static_cast<std::size_t>(bmp.width) * 3;
    bitmap.rgb.resize(rowBytes * static_cast<std::size_t>(bmp.height));
    for (int y = 0; y < bmp.height; ++y) {
        const int fileRow = bmp.topDown ? y : bmp.height - 1 - y;
        const std::uint8_t* in = bmp.rows.data() + static_cast<std::size_t>(fileRow) * bmp.stride;
        std::uint8_t* out = bitmap.rgb.data() + static_cast<std::size_t>(y) * rowBytes;
        std::size_t i = 0;
        for (; i + 24 <= rowBytes; i += 24) SwapOuterBytesOfEight(in + i, out + i);
        for (; i < rowBytes; i += 3) {
            out[i] = in[i + 2];
            out[i + 1] = in[i + 1];
            out[i + 2] = in[i];
        }
    }
    return bitmap;
}

std::optional<DecodedBitmap> DecodeBmp(const std::uint8_t* bytes, std::size_t size) {
    const auto canonical = Canonical(bytes, size);
    if (!canonical) return std::nullopt;
    if (canonical->bitsPerPixel == 24) return DecodeBgrRows(*canonical);
    JoinedStream stream(*canonical);
    const stbi_io_callbacks callbacks{&JoinedStream::Read, &JoinedStream::Skip, &JoinedStream::Eof};
    int width = 0, height = 0, channels = 0;
    StbPixels decoded;
    decoded.pixels = stbi_load_from_callbacks(&callbacks, &stream, &width, &height, &channels, 3);
    if (decoded.pixels == nullptr || width <= 0 || height <= 0) return std::nullopt;
    DecodedBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    bitmap.rgb.assign(decoded.pixels, decoded.pixels + count);
    return bitmap;
}

// The decoder sizes its buffers from chunk lengths before it reads the chunks, so a
// few corrupt bytes could make it ask for gigabytes: every chunk must lie in the file.
bool PngChunksInFile(const std::uint8_t* bytes, std::size_t size) {
    std::size_t at = 8;
    while (at < size) {
        if (size - at < 12) return false;
        const std::uint64_t length = (std::uint64_t{bytes[at]} << 24) | (std::uint64_t{bytes[at + 1]} << 16) |
                                     (std::uint64_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length > size - at - 12) return false;
        const bool end = std::equal(bytes + at + 4, bytes + at + 8, "IEND");
        at += 12 + static_cast<std::size_t>(length);
        if (end) break;
    }
    return true;
}

struct PngChunk {
    std::size_t at;      // offset of its length field
    std::size_t length;  // of its data
    bool imageData;      // an IDAT chunk
};

// The chunks of a file that passed PngChunksInFile, up to and with IEND.
std::vector<PngChunk> PngChunks(const std::uint8_t* bytes, std::size_t size) {
    std::vector<PngChunk> chunks;
    for (std::size_t at = 8; size - at >= 12;) {
        const std::size_t length = (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) |
                                   (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        chunks.push_back({at, length, std::equal(bytes + at + 4, bytes + at + 8, "IDAT")});
        if (std::equal(bytes + at + 4, bytes + at + 8, "IEND")) break;
        at += 12 + length;
    }
    return chunks;
}

// The decoder copies every IDAT chunk into a buffer it makes at the first one with data;
// an empty first chunk has it copy to a null pointer. Empty IDAT chunks carry nothing, so
// the decoder is given the file without them (and refuses it itself when no data is
// left). Empty when the file can go to the decoder as it is.
std::vector<std::uint8_t> WithoutEmptyImageData(const std::uint8_t* bytes, std::size_t size) {
    const auto chunks = PngChunks(bytes, size);
    const auto firstData = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& c) { return c.imageData; });
    if (firstData == chunks.end() || firstData->length > 0) return {};
    std::vector<std::uint8_t> kept(bytes, bytes + 8);
    for (const PngChunk& chunk : chunks) {
        if (chunk.imageData && chunk.length == 0) continue;
        kept.insert(kept.end(), bytes + chunk.at, bytes + chunk.at + 12 + chunk.length);
    }
    return kept;
}

// Transparent parts of a PNG show as the dark background of a display: colours are
// laid over black.
std::optional<DecodedBitmap> DecodePng(const std::uint8_t* bytes, std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX) || !PngChunksInFile(bytes, size)) return std::nullopt;
    const std::vector<std::uint8_t> rewritten = WithoutEmptyImageData(bytes, size);
    if (!rewritten.empty()) {
        bytes = rewritten.data();
        size = rewritten.size();
    }
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &width, &height, &channels)) return std::nullopt;
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > kMaxDecodedPixels) {
        return std::nullopt;
    }
    StbPixels decoded;
    decoded.pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4);
    if (decoded.pixels == nullptr || width <= 0 || height <= 0) return std::nullopt;
    DecodedBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap.rgb.resize(pixels * 3);
    const stbi_uc* in = decoded.pixels;
    std::uint8_t* out = bitmap.rgb.data();
    for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 3) {
        const unsigned alpha = in[3];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((in[c] * alpha + 127) / 255);
    }
    return bitmap;
}

}  // namespace

std::optional<DecodedBitmap> DecodeBitmapBytes(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0 || size > kMaxFileSize) return std::nullopt;
    if (IsPng(bytes, size)) return DecodePng(bytes, size);
    return DecodeBmp(bytes, size);
}

std::optional<DecodedBitmap> DecodeBitmapFile(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const auto bytes = platform::read_regular_file(path, kMaxFileSize);
    if (!bytes) return std::nullopt;
    return DecodeBitmapBytes(bytes->data(), bytes->size());
}

}  // namespace tavex
