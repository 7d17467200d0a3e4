// SPDX-License-Identifier: MIT
// BMP files read and written as DIB bitmaps, the surfaces made from them,
// and the fills, copies and stretches between surfaces.
#include "picture/surface.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace velk::picture {

namespace {

// Entry i * 256 + j holds i * j / 255 rounded down, so scaling one byte by another takes a single
// lookup. 255 leaves the other byte as it is and 0 gives 0; 128 and 200 give 25600 / 255 = 100.
constexpr std::array<std::uint8_t, 65536> makeBlendTable() {
    std::array<std::uint8_t, 65536> t{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned j = 0; j < 256; ++j) t[i * 256 + j] = static_cast<std::uint8_t>(i * j / 255);
    return t;
}

// Little-endian, whatever the machine's own order. There is no bounds check: the caller must know
// that both bytes exist.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened to unsigned before its shift: a top byte of 0x80 or more, shifted by 24
    // as an int, would run into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

const std::array<std::uint8_t, 65536> blendTable = makeBlendTable();

bool allBytesAre(const std::uint8_t* p, std::size_t n, std::uint8_t v) {
    // Eight bytes at a time, then the rest.
    const std::uint64_t word = 0x0101010101010101ull * v;
    std::size_t i = 0;
    // Blocks of 32 bytes, written as i + 32 <= n because n - 32 would wrap round for a short run.
    // With n = 0 neither loop runs and the answer is true.
    for (; i + 32 <= n; i += 32) {
        std::uint64_t w[4];
        // Copied out with memcpy because p need not be aligned for 64-bit reads.
        std::memcpy(w, p + i, sizeof w);
        // An XOR is zero only where all eight bytes match, so the four ORed together need one
        // branch for each block.
        if (((w[0] ^ word) | (w[1] ^ word) | (w[2] ^ word) | (w[3] ^ word)) != 0) return false;
    }
    for (; i < n; ++i)
        if (p[i] != v) return false;
    return true;
}

void clearBytes(std::uint8_t* p, std::size_t n, std::uint8_t v) {
    // Page by page: a page that holds the value already is only read, and
    // one never touched is the system's zero page then, taking no memory.
    constexpr std::size_t kPage = 4096;
    // Pages are counted from p, not from the system's page boundaries. 10000 bytes are handled as
    // 4096, 4096 and 1808.
    for (std::size_t at = 0; at < n; at += kPage) {
        const std::size_t len = std::min(kPage, n - at);
        if (!allBytesAre(p + at, len, v)) std::memset(p + at, v, len);
    }
}

// --- DibBitmap -------------------------------------------------------------

void DibBitmap::create(int w, int h, int bits) {
    // Released first, so a size refused below leaves the bitmap empty; loadMemory and toBitmap
    // test for that after calling this.
    release();
    int colors = colorCountFor(bits);
    if (colors < 0) colors = 2;
    if (w <= 0 || h <= 0 || !pictureFits(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), bits)) return;
    const std::int64_t rowBytes = strideFor(w, bits);
    // The budget holds the padded rows to 256 MiB together, so the size survives the narrowing to
    // the 32-bit header fields below.
    const auto size = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint64_t>(h);
    infoHeader = BitmapInfoHeader{};
    infoHeader.width = w;
    infoHeader.height = h;
    infoHeader.bitCount = static_cast<std::uint16_t>(bits);
    infoHeader.sizeImage = static_cast<std::uint32_t>(size);
    width = w;
    height = h;
    stride = static_cast<int>(rowBytes);
    bitCount = bits;
    imageSize = static_cast<std::uint32_t>(size);
    colorCount = colors;
    colorTable.assign(static_cast<std::size_t>(colors), RgbQuad{});
    // A new vector rather than a resize: its bytes are the allocation's zeros, while elements
    // regained by a resize could still hold old pixels.
    pixels = PixelBytes(static_cast<std::size_t>(size));
    present = true;
}

// The file and info headers keep their old values here; `present` and the sizes are what mark the
// bitmap as empty.
void DibBitmap::release() {
    colorTable.clear();
    pixels.clear();
    // clear() alone would keep the capacity, and with it the memory of a large picture.
    pixels.shrink_to_fit();
    width = height = stride = bitCount = colorCount = 0;
    imageSize = 0;
    present = false;
}

bool DibBitmap::loadFile(platform::GameFiles& files, std::string_view cp932Path) {
    // Released before the read, so a file that cannot be read does not leave the previous picture
    // in place.
    release();
    auto bytes = files.read(cp932Path, kMaxPictureFileBytes);
    if (!bytes) return false;
    return loadMemory(*bytes);
}

// False means that the header was refused. Once it is accepted the load succeeds even if the
// colour table or the pixels are cut short: what is missing keeps the zeros from create.
bool DibBitmap::loadMemory(std::span<const std::uint8_t> b) {
    release();
    // 14 bytes of file header and 40 of info header. This one check covers the fixed offsets read
    // below, the last of which is 50 to 53.
    if (b.size() < 54) return false;
    BitmapFileHeader fh;
    fh.type = get16(b, 0);
    fh.size = get32(b, 2);
    fh.reserved1 = get16(b, 6);
    fh.reserved2 = get16(b, 8);
    fh.offBits = get32(b, 10);
    BitmapInfoHeader ih;
    ih.size = get32(b, 14);
    ih.width = static_cast<std::int32_t>(get32(b, 18));
    ih.height = static_cast<std::int32_t>(get32(b, 22));
    ih.planes = get16(b, 26);
    ih.bitCount = get16(b, 28);
    ih.compression = get32(b, 30);
    ih.sizeImage = get32(b, 34);
    ih.xPelsPerMeter = static_cast<std::int32_t>(get32(b, 38));
    ih.yPelsPerMeter = static_cast<std::int32_t>(get32(b, 42));
    ih.clrUsed = get32(b, 46);
    ih.clrImportant = get32(b, 50);

    // The smaller core header has other fields at these offsets; larger
    // headers (V4, V5) are a 40-byte header with more behind it, and the
    // colour table follows all of it.
    if (ih.size < 40) return false;
    const int colors = colorCountFor(ih.bitCount);
    if (colors < 0) return false;
    const bool topDown = ih.height < 0;
    // Widened before it is negated: the lowest 32-bit value has no positive counterpart in 32
    // bits.
    const std::int64_t h = topDown ? -static_cast<std::int64_t>(ih.height) : ih.height;
    // Checked against the budget before anything is allocated, at the file's
    // depth and at the depth the picture is kept at: every depth but 8 bits
    // becomes 24 (Surface::adopt), and a 1-bit picture grows 24 times.
    const auto w64 = static_cast<std::uint64_t>(ih.width), h64 = static_cast<std::uint64_t>(h);
    // A 1-bit picture of 32768 x 32768 takes 4096 * 32768 bytes = 128 MiB and passes the first
    // test, but at 24 bits it would need 3 GiB, so the second refuses it.
    if (ih.width <= 0 || h <= 0 || !pictureFits(w64, h64, ih.bitCount) || !pictureFits(w64, h64, ih.bitCount == 8 ? 8 : 24))
        return false;

    create(ih.width, static_cast<int>(h), ih.bitCount);
    if (empty()) return false;
    // The file's headers go in after create, which resets infoHeader. Fields such as clrUsed and
    // the resolution are thereby kept for encode.
    fileHeader = fh;
    infoHeader = ih;
    infoHeader.height = height;  // the rows are bottom-up from here on

    // The file holds clrUsed entries (all of the depth's when 0); at most the
    // depth's colour count of them are kept.
    const std::uint64_t entriesInFile = ih.clrUsed != 0 ? ih.clrUsed : static_cast<std::uint64_t>(colors);
    // In 64 bits, since ih.size and clrUsed come straight from the file and their sum could wrap
    // in 32.
    const std::uint64_t tableStart = 14 + static_cast<std::uint64_t>(ih.size);
    const std::uint64_t kept = std::min<std::uint64_t>(entriesInFile, static_cast<std::uint64_t>(colors));
    for (std::uint64_t i = 0; i < kept; ++i) {
        const std::uint64_t at = tableStart + i * 4;
        if (at + 4 > b.size()) break;
        colorTable[i] = RgbQuad{b[at], b[at + 1], b[at + 2], b[at + 3]};
    }
    if (ih.compression != 0) return true;  // compressed pixels are not decoded: black

    // The pixels follow every entry the file claims, not just the kept ones: with clrUsed = 300 at
    // 8 bits, 256 are kept but 1200 bytes are skipped. A 40-byte header with a full 8-bit table
    // puts them at 14 + 40 + 1024 = 1078.
    const std::uint64_t pixelStart = tableStart + entriesInFile * 4;
    if (pixelStart >= b.size()) return true;
    // imageSize is the size create worked out, not the header's sizeImage, so the copy cannot run
    // past the buffer; surplus bytes in the file are ignored.
    const std::uint64_t available = std::min<std::uint64_t>(b.size() - pixelStart, imageSize);
    const std::uint8_t* src = b.data() + pixelStart;
    if (!topDown) {
        std::memcpy(pixels.data(), src, available);
        return true;
    }
    // The file's first row is the top one and goes last in the bottom-up buffer: with height 3,
    // rows 0, 1, 2 land at 2, 1, 0.
    for (int row = 0; row < height; ++row) {
        const std::uint64_t from = static_cast<std::uint64_t>(row) * stride;
        if (from >= available) break;
        // The last row present may be partial: with a stride of 8 and 20 bytes available, row 2
        // gets 4 bytes.
        const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(stride), available - from);
        std::memcpy(pixels.data() + static_cast<std::size_t>(height - 1 - row) * stride, src + from, n);
    }
    return true;
}

// A lower bound, as the colour table is not counted. A 10 x 2 picture at 24 bits has rows of 32
// bytes, so 54 + 64 = 118. Compressed pictures and sizes outside the budget answer for the headers
// alone, and input too short for those gives 0.
std::uint64_t bmpLeastCompleteBytes(std::span<const std::uint8_t> b) {
    constexpr std::uint64_t kHeaders = 54;
    if (b.size() < kHeaders) return 0;
    const auto width = static_cast<std::int32_t>(get32(b, 18));
    const std::int64_t height = static_cast<std::int32_t>(get32(b, 22));  // negative: top-down
    const int bits = get16(b, 28);
    const auto h = static_cast<std::uint64_t>(height < 0 ? -height : height);
    if (get32(b, 30) != 0 || width <= 0 || !pictureFits(static_cast<std::uint64_t>(width), h, bits)) return kHeaders;
    return kHeaders + pictureStride(static_cast<std::uint64_t>(width), bits) * h;
}

// Brings the bitmap's own headers into line with what is written, so it cannot be const. The
// output is uncompressed and bottom-up, whatever the loaded file was.
std::vector<std::uint8_t> DibBitmap::encode() {
    std::vector<std::uint8_t> out;
    if (empty()) return out;
    // Written low byte first, this is "BM".
    fileHeader.type = 0x4D42;
    fileHeader.reserved1 = fileHeader.reserved2 = 0;
    infoHeader.size = 40;
    infoHeader.width = width;
    infoHeader.height = height;
    infoHeader.planes = 1;
    infoHeader.bitCount = static_cast<std::uint16_t>(bitCount);
    infoHeader.compression = 0;
    infoHeader.sizeImage = 0;
    infoHeader.clrImportant = 0;
    // The colour table written holds clrUsed entries, or all of the depth's
    // when clrUsed is 0.
    std::size_t entries = 0;
    if (colorCount > 0) {
        entries = colorTable.size();
        if (infoHeader.clrUsed != 0) {
            entries = std::min<std::size_t>(infoHeader.clrUsed, colorTable.size());
            // A file may have claimed more colours than its depth has. The count must match the
            // entries written, because loadMemory finds the pixels by it.
            infoHeader.clrUsed = static_cast<std::uint32_t>(entries);
        }
    } else {
        // A picture without a table may still carry a count from its file; left in, it would make
        // loadMemory skip pixel bytes as colours.
        infoHeader.clrUsed = 0;
    }
    fileHeader.offBits = static_cast<std::uint32_t>(54 + 4 * entries);
    fileHeader.size = fileHeader.offBits + imageSize;

    out.reserve(fileHeader.size);
    put16(out, fileHeader.type);
    put32(out, fileHeader.size);
    put16(out, fileHeader.reserved1);
    put16(out, fileHeader.reserved2);
    put32(out, fileHeader.offBits);
    put32(out, infoHeader.size);
    put32(out, static_cast<std::uint32_t>(infoHeader.width));
    put32(out, static_cast<std::uint32_t>(infoHeader.height));
    put16(out, infoHeader.planes);
    put16(out, infoHeader.bitCount);
    put32(out, infoHeader.compression);
    put32(out, infoHeader.sizeImage);
    put32(out, static_cast<std::uint32_t>(infoHeader.xPelsPerMeter));
    put32(out, static_cast<std::uint32_t>(infoHeader.yPelsPerMeter));
    put32(out, infoHeader.clrUsed);
    put32(out, infoHeader.clrImportant);
    for (std::size_t i = 0; i < entries; ++i) {
        const RgbQuad& q = colorTable[i];
        out.insert(out.end(), {q.blue, q.green, q.red, std::uint8_t{0}});
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

bool DibBitmap::save(platform::GameFiles& files, std::string_view cp932Path) {
    if (empty()) return false;
    std::vector<std::uint8_t> bytes = encode();
    return files.write(cp932Path, bytes.data(), bytes.size());
}

// --- Surface ----------------------------------------------------------------

void Surface::create(int w, int h) {
    // A surface made again at the byte size it has keeps its buffer (the
    // screen and the text layers are made anew at every boot and reset):
    // clearing it costs less than a new allocation's page faults.
    PixelBytes kept = std::move(bits);
    // The buffer has to be moved out before this, or release would free it. release also sets the
    // depth back to 24 bits and clears the name.
    release();
    if (w <= 0 || h <= 0 || !pictureFits(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 24)) return;
    width = w;
    height = h;
    stride = static_cast<int>(strideFor(w, 24));
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(h);
    // Only the byte size has to match, not the shape: 64 x 48 and 48 x 64 both take 9216 bytes.
    if (kept.size() == size) {
        // Only what is not black already: pages never drawn on stay untouched.
        clearBytes(kept.data(), size, 0);
        bits = std::move(kept);
    } else {
        bits = PixelBytes(size);
    }
}

// Leaves cells and transMode alone, so they survive create and adopt, which both come through
// here.
void Surface::release() {
    width = height = stride = 0;
    bitCount = 24;
    bits.clear();
    bits.shrink_to_fit();
    colorTable.clear();
    name.clear();
}

// Goes further than release: cells and transMode return to their initial values too.
void Surface::reset() { *this = Surface{}; }

// Takes the pixels over without a copy at 24 and 8 bits and expands the other depths. An empty
// bitmap leaves an empty surface, which loadBmp relies on.
void Surface::adopt(DibBitmap&& bitmap) {
    release();
    if (bitmap.empty()) return;
    if (bitmap.bitCount != 24 && bitmap.bitCount != 8) {
        // Other depths are expanded once here, so that everything that draws
        // knows only two layouts.
        create(bitmap.width, bitmap.height);
        // Both buffers are bottom-up, so row y goes to row y. Had create refused the size, height
        // would be 0 and nothing would run.
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* src = bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.stride;
            std::uint8_t* dst = bits.data() + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x, dst += 3) {
                RgbQuad c;
                switch (bitmap.bitCount) {
                    // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted by 5.
                    case 1: c = bitmap.colorTable[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                    // The left pixel of a pair is the high half: x = 4 and x = 5 share byte 2,
                    // shifted by 4 and by 0.
                    case 4: c = bitmap.colorTable[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
                    case 16: {
                        // 5-5-5, each channel to the nearest 8-bit value:
                        // v * 255 / 31 rounded, +15 being half of 31 (31 is
                        // odd: never halfway).
                        const unsigned v = src[x * 2] | src[x * 2 + 1] << 8;
                        // For example 16 gives 4095 / 31 = 132 and 31 gives 255.
                        const auto expand = [](unsigned five) { return static_cast<std::uint8_t>((five * 255 + 15) / 31); };
                        c.blue = expand(v & 0x1F);
                        c.green = expand(v >> 5 & 0x1F);
                        c.red = expand(v >> 10 & 0x1F);
                        break;
                    }
                    default:  // 32: blue, green, red, unused
                        c = RgbQuad{src[x * 4], src[x * 4 + 1], src[x * 4 + 2], 0};
                        break;
                }
                dst[0] = c.blue;
                dst[1] = c.green;
                dst[2] = c.red;
            }
        }
        return;
    }
    width = bitmap.width;
    height = bitmap.height;
    stride = bitmap.stride;
    bitCount = bitmap.bitCount;
    bits = std::move(bitmap.pixels);
    if (bitCount == 8) {
        colorTable = std::move(bitmap.colorTable);
        // With 256 entries every index byte is in range; convertTo24 and sourcePixel look colours
        // up without a check.
        colorTable.resize(256);
    }
    // The move took the pixels but not the sizes; this makes the bitmap read as empty.
    bitmap.release();
}

bool Surface::loadBmp(platform::GameFiles& files, std::string_view cp932Path) {
    DibBitmap bitmap;
    // The result can be ignored: a failed load leaves the bitmap empty, and so the surface.
    bitmap.loadFile(files, cp932Path);
    adopt(std::move(bitmap));
    return !empty();
}

DibBitmap Surface::toBitmap() const {
    DibBitmap out;
    if (empty()) return out;
    out.create(width, height, bitCount);
    if (out.empty()) return out;
    std::copy_n(bits.begin(), std::min(bits.size(), out.pixels.size()), out.pixels.begin());
    if (bitCount == 8) std::copy_n(colorTable.begin(), std::min<std::size_t>(256, colorTable.size()), out.colorTable.begin());
    return out;
}

bool Surface::saveBmp(platform::GameFiles& files, std::string_view cp932Path) const {
    DibBitmap bitmap = toBitmap();
    return bitmap.save(files, cp932Path);
}

void Surface::convertTo24() {
    if (bitCount != 8 || empty()) return;
    // Pixels and table are moved out first because create releases both.
    const PixelBytes indices = std::move(bits);
    const std::vector<RgbQuad> table = std::move(colorTable);
    const int oldStride = stride;
    // create clears the name, but the picture is still the same one.
    const std::string keptName = name;
    create(width, height);
    name = keptName;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The two strides differ: 10 pixels take 12 bytes a row at 8 bits and 32 at 24.
            const RgbQuad& c = table[indices[static_cast<std::size_t>(y) * oldStride + x]];
            std::uint8_t* p = bits.data() + static_cast<std::size_t>(y) * stride + x * 3;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
        }
}

void Surface::fill(std::uint32_t rgb) {
    // `rgb` is 0xRRGGBB while fillRect takes red in the low byte, so the outer two swap: 0x336699
    // becomes 0x996633.
    fillRect(0, 0, width, height, (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

void Surface::fillRect(int left, int top, int right, int bottom, std::uint32_t colorRef) {
    // Cleared ahead of the early returns, so even a fill that is clipped away drops the name.
    // right and bottom are exclusive.
    name.clear();
    if (bitCount != 24) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (left >= right || top >= bottom) return;
    const std::uint8_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
    if (r == g && g == b) {
        // A grey (black, most often) is one byte value throughout.
        for (int y = top; y < bottom; ++y) clearBytes(pixel(left, y), static_cast<std::size_t>(right - left) * 3, r);
        return;
    }
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = pixel(left, y);
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

int Surface::cellWidth() const {
    // No cells, or a negative count, counts as one. In alpha mode half of each cell is its mask: a
    // width of 300 with 3 cells gives 100, then 50.
    const int n = cells > 0 ? cells : 1;
    const int w = width / n;
    return transMode == TransMode::alpha ? w / 2 : w;
}

// --- Rectangle copies ----------------------------------------------------------

namespace {

// The source pixel (x, y), counted from the top, as blue, green, red.
inline const std::uint8_t* sourcePixel(const Surface& src, int x, int y, std::array<std::uint8_t, 3>& scratch) {
    // Rows are stored bottom-up, so the top row is the last. The caller keeps x and y inside the
    // picture.
    const std::uint8_t* row = src.bits.data() + static_cast<std::size_t>(src.height - 1 - y) * src.stride;
    if (src.bitCount == 24) return row + x * 3;
    const RgbQuad& c = src.colorTable[row[x]];
    // The pointer returned for an 8-bit source is into `scratch`, so it holds only until the next
    // call with the same array.
    scratch = {c.blue, c.green, c.red};
    return scratch.data();
}

}  // namespace

void copyRect(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
    dst.name.clear();
    if (dst.bitCount != 24 || dst.empty() || src.empty()) return;
    // Clip against both pictures, moving both corners together.
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    // With dy = -5, h = 20 and sy = 0 this leaves dy = 0, h = 15 and sy = 5: the hidden rows are
    // skipped in the source as well.
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    // A start beyond either picture's edge makes this negative, which the test below catches.
    w = std::min({w, dst.width - dx, src.width - sx});
    h = std::min({h, dst.height - dy, src.height - sy});
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = dst.pixel(dx, dy + y);
        if (src.bitCount == 24) {
            // memmove, because source and target may overlap within a row when both are the same
            // surface.
            std::memmove(out, src.pixel(sx, sy + y), static_cast<std::size_t>(w) * 3);
            continue;
        }
        std::array<std::uint8_t, 3> scratch{};
        for (int x = 0; x < w; ++x) std::memcpy(out + x * 3, sourcePixel(src, sx + x, sy + y, scratch), 3);
    }
}

void stretchRect(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx, int sy, int sw, int sh) {
    dst.name.clear();
    if (dst.bitCount != 24 || dst.empty() || src.empty() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    // Added in 64 bits so that a large dx + dw cannot overflow before it is clipped.
    const int x0 = std::max(dx, 0), x1 = std::min<std::int64_t>(static_cast<std::int64_t>(dx) + dw, dst.width);
    const int y0 = std::max(dy, 0), y1 = std::min<std::int64_t>(static_cast<std::int64_t>(dy) + dh, dst.height);
    std::array<std::uint8_t, 3> scratch{};
    for (int y = y0; y < y1; ++y) {
        // Nearest sample, rounded down: 2 source rows over 4 give 0, 0, 1, 1. Measured from dy,
        // not from the clipped y0, so a part hanging off the top does not shift the rest.
        const std::int64_t ys = sy + static_cast<std::int64_t>(y - dy) * sh / dh;
        // Outside the source there is nothing to copy, and the target keeps what it had.
        if (ys < 0 || ys >= src.height) continue;
        for (int x = x0; x < x1; ++x) {
            const std::int64_t xs = sx + static_cast<std::int64_t>(x - dx) * sw / dw;
            if (xs < 0 || xs >= src.width) continue;
            std::memcpy(dst.pixel(x, y), sourcePixel(src, static_cast<int>(xs), static_cast<int>(ys), scratch), 3);
        }
    }
}

}  // namespace velk::picture
