// SPDX-License-Identifier: Apache-2.0
#include "cardpanel/png_file.h"

#include <png.h>

#include <cstdio>

namespace cardpanel {
namespace {

// libpng calls this once per piece of finished output, so the pieces must be added in order. The
// io pointer is the vector that Encode() registers with png_set_write_fn().
void Append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but the callback is still needed: given a null one, libpng falls
// back to its own flush, which treats the io pointer as a FILE*.
void NoFlush(png_structp) {}

// Kept free of objects with destructors: libpng leaves through longjmp on an error.
bool Encode(const Image& image, std::vector<std::uint8_t>* out, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // An error in any libpng call below jumps back here with a non-zero value, so this must stand
    // before the first of them. The same branch frees the writer when only the info struct could
    // not be made.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, NoFlush);
    png_set_compression_level(png, 1);
    // Sub stores each byte as its difference from the same channel one pixel to the left. Runs of
    // one colour become zeros, which shrink well even at the lowest compression level.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    // The row pointers below trust width and height, so the buffer must match them exactly: 192 by
    // 64 pixels need 36864 bytes.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        return out;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = const_cast<png_bytep>(image.rgb.data() + y * static_cast<std::size_t>(image.width) * 3);
    }
    // Only a guess to save reallocations, 10240 bytes for a 192 by 64 image; the vector still
    // grows when the PNG is larger.
    out.reserve(image.rgb.size() / 4 + 1024);
    // An error halfway leaves the start of a PNG in the vector, so it is emptied to keep to "empty
    // on failure".
    if (!Encode(image, &out, rows.data())) out.clear();
    return out;
}

bool ReplaceFile(const std::string& path, const void* bytes, std::size_t size) {
    const std::string temporary = path + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes, 1, size, f) == size;
    // fwrite may only have filled the stdio buffer; a full disk can first show when fclose flushes
    // it, so both results count.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace cardpanel
