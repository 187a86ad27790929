// SPDX-License-Identifier: Apache-2.0
#include "support/test_images.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace tavex::test {
namespace {

// Low byte first; higher bits of v are dropped, which Le32 relies on when it passes the whole
// value for its lower half.
void Le16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Le32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Le16(out, v);
    Le16(out, v >> 16);
}

}  // namespace

TestImage::TestImage(int w, int h, Rgb fill) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), fill) {}

std::vector<std::uint8_t> EncodeBmp(const TestImage& image, const BmpLayout& layout) {
    const int bpp = layout.bitsPerPixel;
    const bool paletted = bpp <= 8;
    const bool core = layout.headerSize == 12;

    std::vector<Rgb> palette;
    std::vector<std::uint32_t> indices;
    if (paletted) {
        for (const Rgb& p : image.pixels) {
            auto it = std::find(palette.begin(), palette.end(), p);
            if (it == palette.end()) {
                palette.push_back(p);
                it = palette.end() - 1;
            }
            indices.push_back(static_cast<std::uint32_t>(it - palette.begin()));
        }
        if (palette.size() > (std::size_t{1} << bpp)) throw std::invalid_argument("too many colours");
    }
    const std::size_t entries =
        layout.paletteEntries >= 0 ? static_cast<std::size_t>(layout.paletteEntries) : palette.size();
    const std::size_t entrySize = core ? 3 : 4;
    const bool masksAfterHeader = layout.bitFields && layout.headerSize == 40;

    std::uint32_t red = 0x7C00, green = 0x03E0, blue = 0x001F;
    if (bpp == 16 && layout.rgb565) {
        red = 0xF800;
        green = 0x07E0;
    } else if (bpp == 32) {
        // Bit fields swap red and blue against the plain order, so the masks matter.
        red = layout.bitFields ? 0x000000FF : 0x00FF0000;
        green = 0x0000FF00;
        blue = layout.bitFields ? 0x00FF0000 : 0x000000FF;
    }

    const std::uint32_t stride = ((static_cast<std::uint32_t>(image.width) * bpp + 31) / 32) * 4;
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + layout.headerSize + (masksAfterHeader ? 12 : 0) +
                                                            (paletted ? entries * entrySize : 0));
    const std::uint32_t fileSize = offset + stride * static_cast<std::uint32_t>(image.height);

    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Le32(out, fileSize);
    Le32(out, 0);
    Le32(out, offset);
    Le32(out, static_cast<std::uint32_t>(layout.headerSize));
    if (core) {
        Le16(out, static_cast<std::uint32_t>(image.width));
        Le16(out, static_cast<std::uint32_t>(image.height));
        Le16(out, 1);
        Le16(out, static_cast<std::uint32_t>(bpp));
    } else {
        Le32(out, static_cast<std::uint32_t>(image.width));
        Le32(out, static_cast<std::uint32_t>(layout.topDown ? -image.height : image.height));
        Le16(out, 1);
        Le16(out, static_cast<std::uint32_t>(bpp));
        Le32(out, layout.bitFields ? 3 : 0);
        Le32(out, stride * static_cast<std::uint32_t>(image.height));
        Le32(out, 2835);
        Le32(out, 2835);
        Le32(out, paletted ? static_cast<std::uint32_t>(entries) : 0);
        Le32(out, 0);
        if (layout.headerSize > 40) {
            const bool masks = layout.bitFields;
            Le32(out, masks ? red : 0);
            Le32(out, masks ? green : 0);
            Le32(out, masks ? blue : 0);
            Le32(out, 0);
            out.resize(14 + static_cast<std::size_t>(layout.headerSize), 0);
        }
    }
    if (masksAfterHeader) {
        Le32(out, red);
        Le32(out, green);
        Le32(out, blue);
    }
    for (std::size_t i = 0; paletted && i < entries; ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        if (!core) out.push_back(0);
    }

    for (int row = 0; row < image.height; ++row) {
        const int y = layout.topDown ? row : image.height - 1 - row;
        std::vector<std::uint8_t> line(stride, 0);
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            const std::uint32_t index = paletted ? indices[static_cast<std::size_t>(y * image.width + x)] : 0;
            switch (bpp) {
                case 1:
                    line[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(index << (7 - x % 8));
                    break;
                case 4:
                    line[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    line[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(index);
                    break;
                case 16: {
                    const std::uint32_t v = layout.rgb565 ? ((p.r >> 3u) << 11) | ((p.g >> 2u) << 5) | (p.b >> 3u)
                                                          : ((p.r >> 3u) << 10) | ((p.g >> 3u) << 5) | (p.b >> 3u);
                    line[static_cast<std::size_t>(x * 2)] = static_cast<std::uint8_t>(v);
                    line[static_cast<std::size_t>(x * 2 + 1)] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                case 24:
                    line[static_cast<std::size_t>(x * 3)] = p.b;
                    line[static_cast<std::size_t>(x * 3 + 1)] = p.g;
                    line[static_cast<std::size_t>(x * 3 + 2)] = p.r;
                    break;
                case 32: {
                    // The fourth byte is 0: plain 32-bit files carry no alpha.
                    const std::uint32_t v = (p.r * (red / 0xFF)) | (p.g * (green / 0xFF)) | (p.b * (blue / 0xFF));
                    for (int i = 0; i < 4; ++i)
                        line[static_cast<std::size_t>(x * 4 + i)] = static_cast<std::uint8_t>(v >> (8 * i));
                    break;
                }
                default:
                    throw std::invalid_argument("bit depth");
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Without alphas every pixel is opaque; otherwise there must be one alpha per pixel, in pixel
// order.
std::vector<std::uint8_t> EncodePng(const TestImage& image, const std::vector<std::uint8_t>& alphas) {
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const Rgb& p = image.pixels[i];
        rgba.insert(rgba.end(), {p.r, p.g, p.b, alphas.empty() ? std::uint8_t{255} : alphas[i]});
    }
    std::vector<std::uint8_t> out;
    // The stb callback is a plain function pointer, so the lambda captures nothing and reaches the
    // output vector through `context`.
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::uint8_t*>(data);
        static_cast<std::vector<std::uint8_t>*>(context)->insert(
            static_cast<std::vector<std::uint8_t>*>(context)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, rgba.data(), image.width * 4)) {
        throw std::runtime_error("png");
    }
    return out;
}

TempDir::TempDir() {
    // The process id keeps parallel test processes apart, the counter several directories within
    // one process.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tavex-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Path(const std::string& name) const { return (path_ / name).string(); }

std::string TempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = Path(name);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that could not be opened, since writing to it sets the stream's error
    // state.
    if (!file) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace tavex::test
