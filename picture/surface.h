// SPDX-License-Identifier: MIT
#pragma once
// Off-screen pictures. Surfaces the engine creates are 24-bit, blue-green-red,
// rows bottom-up, each row padded to four bytes; a Surface loaded from an
// 8-bit BMP keeps its indices and a 256-entry colour table instead.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture_budget.h"
#include "picture/pixel_bytes.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace velk::picture {

// Bytes in one row of `width` pixels at `bitCount` bits, padded to four.
constexpr std::int64_t strideFor(std::int64_t width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }

// Colour count of a bit depth as the loaders use it; -1 for a depth they do
// not know.
constexpr int colorCountFor(int bitCount) {
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        case 16:
        case 24:
        case 32: return 0;
        default: return -1;
    }
}

struct BitmapFileHeader {
    std::uint16_t type = 0;  // "BM"
    std::uint32_t size = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t offBits = 0;
};

struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // positive: bottom-up
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

struct RgbQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

// A BMP in memory at any depth the format knows (1, 4, 8, 16, 24, 32 bits).
// Rows are always bottom-up in `pixels`: a top-down file is turned over when
// it is read.
struct DibBitmap {
    BitmapFileHeader fileHeader;
    BitmapInfoHeader infoHeader;
    std::vector<RgbQuad> colorTable;  // colourCount entries; unread ones are black
    PixelBytes pixels;
    int width = 0;
    int height = 0;
    int stride = 0;
    int bitCount = 0;
    std::uint32_t imageSize = 0;
    int colorCount = 0;
    bool present = false;  // false: the bitmap is empty

    bool empty() const { return !present; }

    // A zeroed (black) bitmap; sizes that are not positive or beyond the
    // picture budget leave it empty.
    void create(int w, int h, int bits);
    // False, with the bitmap empty, when the file is missing, its headers
    // cannot be read or describe an impossible picture, or one beyond the
    // picture budget at its depth or at the 24 bits it is kept at (all
    // depths but 8). The name is cp932.
    bool loadFile(platform::GameFiles& files, std::string_view cp932Path);
    bool loadMemory(std::span<const std::uint8_t> bytes);
    // The BMP file image that `save` writes; the headers are brought up to
    // date first.
    std::vector<std::uint8_t> encode();
    bool save(platform::GameFiles& files, std::string_view cp932Path);
    void release();
};

// The fewest bytes a BMP file that holds every row its headers declare can
// have: 54 bytes of headers, then the rows. Compressed rows have no such
// size, and headers the loader refuses need nothing more: only the 54 bytes
// count then. 0 when there are not even the headers.
std::uint64_t bmpLeastCompleteBytes(std::span<const std::uint8_t> bytes);

enum class TransMode : int { leftup = 0, alpha = 1, keyColor = 2, copy = 3, rightup = 4 };

// What happens when a picture's cells run past either end (the last number
// of a tag's cell list). A tag may give a number that is no mode; it is kept
// as it is.
enum class AnimationMode : int {
    loop = 0,          // back to cell 0
    stopAtEnd = 1,     // stays on the last cell
    backAndForth = 2,  // turns round at either end
    byCommand = 3,     // no timed change: cells move only by command
};

struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row, a multiple of 4
    PixelBytes bits;
    int bitCount = 24;                // 24, or 8 with `colorTable`
    std::vector<RgbQuad> colorTable;  // 256 entries when bitCount is 8

    std::string name;  // cp932 image tag of the last load; cleared by any other drawing
    std::uint32_t lastCellTime = 0;
    int cellStep = 1;
    int keyRed = -1;
    int keyGreen = -1;
    int keyBlue = -1;
    int keyIndex = -1;
    TransMode transMode = TransMode::copy;
    int alpha = -1;
    int cell = 0;
    int cells = 1;
    int cellTime = 0;
    std::vector<int> cellTimeList;
    AnimationMode animationMode = AnimationMode::loop;

    // A black 24-bit picture; the name is cleared, the drawing settings kept.
    void create(int w, int h);
    // Drops the pixels and the name; every other field stays.
    void release();
    // `release` and every field back to its initial value.
    void reset();
    bool empty() const { return bits.empty(); }

    // Takes the pixels of a loaded bitmap. 24-bit and 8-bit pictures are kept
    // as they are; other depths become 24-bit.
    void adopt(DibBitmap&& bitmap);
    // release, then the BMP file. False when nothing was loaded.
    bool loadBmp(platform::GameFiles& files, std::string_view cp932Path);
    DibBitmap toBitmap() const;
    bool saveBmp(platform::GameFiles& files, std::string_view cp932Path) const;
    // Turns an 8-bit picture into 24 bits through its colour table.
    void convertTo24();

    // Fills the whole surface with 0xRRGGBB.
    void fill(std::uint32_t rgb);
    // Fills left..right-1, top..bottom-1 (clipped) with a platform colour
    // value: red in the low byte.
    void fillRect(int left, int top, int right, int bottom, std::uint32_t colorRef);
    int cellWidth() const;

    // The first byte (blue) of the pixel at (x, y), y counted from the top.
    std::uint8_t* pixel(int x, int y) { return bits.data() + static_cast<std::size_t>(height - 1 - y) * stride + x * 3; }
    const std::uint8_t* pixel(int x, int y) const {
        return bits.data() + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
    }
    platform::PictureView view() const { return {bits.data(), width, height, stride}; }
};

// Copies a w x h rectangle from (sx, sy) of `src` to (dx, dy) of the 24-bit
// `dst`, both counted from the top; everything outside either picture is
// left out. An 8-bit source is copied through its colour table.
void copyRect(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy);
// The same with stretching (nearest pixel) from sw x sh to dw x dh.
void stretchRect(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh);

// Whether the n bytes at p all hold v.
bool allBytesAre(const std::uint8_t* p, std::size_t n, std::uint8_t v);
// Sets the n bytes at p to v, writing only where they differ: pages that
// hold v already (a fresh black picture's) are left untouched.
void clearBytes(std::uint8_t* p, std::size_t n, std::uint8_t v);

// T[i][j] = floor(i * j / 255): every blend is written with it.
extern const std::array<std::uint8_t, 65536> blendTable;
inline std::uint8_t blendT(unsigned a, unsigned b) { return blendTable[(a & 0xFF) << 8 | (b & 0xFF)]; }

}  // namespace velk::picture
