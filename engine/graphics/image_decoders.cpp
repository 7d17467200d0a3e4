// SPDX-License-Identifier: MIT
// JPEG through libjpeg (6b interface) and PNG through libpng's full reader,
// both from memory, into bottom-up bitmaps. Both check the sizes a header
// declares against the picture budget, and against what the file's length
// can hold, before anything is allocated.
#include "engine/graphics/image_decoders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "picture/picture_budget.h"

namespace velk::graphics {

using picture::DibBitmap;

namespace {

// --- JPEG ------------------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    // The library's error manager is the first member of JpegError.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// Huffman-coded data gives every 8x8 block of every component its DC
// coefficient, baseline and progressive alike (a DC scan has no end-of-band
// runs), and a Huffman code is at least one bit long. A file shorter than one
// bit per block is cut short and holds no picture of the declared size.
// Arithmetic coding can spend less than a bit on a block: no such bound.
bool lengthCanHoldBlocks(const jpeg_decompress_struct& info, std::size_t fileBytes) {
    if (info.arith_code) return true;
    std::uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += std::uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
    return blocks <= std::uint64_t{fileBytes} * 8;
}

// Only trivially destructible objects live in this frame: the library jumps
// back into it on a damaged stream.
bool decodeJpegFrame(jpeg_decompress_struct& info, JpegError& error, std::span<const std::uint8_t> bytes,
                     DibBitmap& out) {
    if (setjmp(error.jump) != 0) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_calc_output_dimensions(&info);
    const int bits = grey ? 8 : 24;
    if (!picture::pictureFits(info.output_width, info.output_height, bits)) return false;
    if (!lengthCanHoldBlocks(info, bytes.size())) return false;
    // The library's own memory and the bitmap together stay within the
    // budget: a progressive or multi-scan stream keeps every coefficient of
    // the picture (2 bytes each), and is refused in jpeg_start_decompress,
    // before it allocates them, when they would not fit. 0 would mean no
    // limit: a bitmap that takes the whole budget leaves 1 byte.
    const std::uint64_t bitmapBytes = picture::pictureStride(info.output_width, bits) * info.output_height;
    info.mem->max_memory_to_use = static_cast<long>(std::max<std::uint64_t>(picture::kMaxPictureBytes - bitmapBytes, 1));
    jpeg_start_decompress(&info);
    out.create(static_cast<int>(info.output_width), static_cast<int>(info.output_height), bits);
    if (out.empty()) return false;
    if (grey)
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            out.colorTable[static_cast<std::size_t>(i)] = picture::RgbQuad{v, v, v, 0};
        }
    while (info.output_scanline < info.output_height) {
        // Rows come top first; the bitmap keeps the bottom row first.
        const auto row = static_cast<std::size_t>(out.height - 1 - static_cast<int>(info.output_scanline));
        JSAMPROW target = out.pixels.data() + row * static_cast<std::size_t>(out.stride);
        if (jpeg_read_scanlines(&info, &target, 1) != 1) return false;
    }
    jpeg_finish_decompress(&info);
    return true;
}

// --- PNG -------------------------------------------------------------------------

// The only chunks kept besides the image data are the palette (256 * 3 =
// 768 bytes) and tRNS (at most 256 bytes); every other ancillary chunk is
// skipped unread. libpng still refuses, at its header, any chunk but the
// image data that claims more than this limit; its own default of 8,000,000
// bytes is kept, so that a file with a large profile or text still loads.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8'000'000;

// Deflate spends at least 2 bits on 258 bytes (a match of the longest
// length, its length and distance codes one bit each): it expands at most
// 258 * 8 / 2 = 1032 times.
constexpr std::uint64_t kDeflateLargestRatio = 1032;

struct PngInput {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

void pngRead(png_structp png, png_bytep data, std::size_t n) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > input->bytes.size() - input->at) png_error(png, "cut short");
    std::memcpy(data, input->bytes.data() + input->at, n);
    input->at += n;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Transparency is composed over black in linear light, each step rounded to
// 8 bits, as libpng's simplified reader composed it for this loader before:
// colours of a file without gAMA (none is read) are encoded with the power
// 0.45455 (1/2.2 to five places), taken into linear light with its inverse
// 2.19998, multiplied by a / 255 and encoded again.
struct OverBlack {
    std::array<std::uint8_t, 256> toLinear{};
    std::array<std::uint8_t, 256> fromLinear{};

    OverBlack() {
        for (int i = 0; i < 256; ++i) {
            toLinear[i] = power(i, 2.19998);
            fromLinear[i] = power(i, 0.45455);
        }
    }
    static std::uint8_t power(int v, double exponent) {
        if (v == 0 || v == 255) return static_cast<std::uint8_t>(v);
        return static_cast<std::uint8_t>(std::floor(255 * std::pow(v / 255.0, exponent) + 0.5));
    }
    std::uint8_t compose(unsigned c, unsigned a) const {
        if (a == 255) return static_cast<std::uint8_t>(c);
        if (a == 0) return 0;
        // c * a / 255 rounded (255 is odd: never halfway).
        return fromLinear[(toLinear[c] * a + 127) / 255];
    }
};

// One decoded pixel (8- or 16-bit RGB or RGBA, 16-bit big-endian) as one
// bitmap pixel: blue, green, red. 16-bit samples are rounded to 8 bits
// first (v / 257; 257 is odd: never halfway), so that a picture gives the
// same at either depth.
void composePixel(const OverBlack& over, const std::uint8_t* p, int channels, bool sixteen, std::uint8_t* out) {
    const auto sample = [p, sixteen](int c) -> unsigned {
        if (!sixteen) return p[c];
        return ((unsigned{p[2 * c]} << 8 | p[2 * c + 1]) + 128) / 257;
    };
    const unsigned a = channels == 4 ? sample(3) : 255u;
    for (int c = 0; c < 3; ++c) out[2 - c] = over.compose(sample(c), a);
}

// Only trivially destructible objects live in this frame (libpng jumps back
// into it); the row buffer belongs to the caller.
bool decodePngFrame(png_structp png, png_infop info, const OverBlack& over, std::vector<std::uint8_t>& row,
                    std::size_t fileBytes, DibBitmap& out) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_user_limits(png, picture::kMaxPictureSide, picture::kMaxPictureSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    // Every ancillary chunk but tRNS (text, metadata, colour management) is
    // skipped without being read into memory or inflated.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int fileBits = png_get_bit_depth(png, info) * png_get_channels(png, info);
    if (!picture::pictureFits(width, height, 24)) return false;
    // The image data inflates to at least every pixel's bits; it cannot come
    // from a file shorter than that over the largest deflate ratio.
    if (std::uint64_t{width} * height * static_cast<std::uint64_t>(fileBits) / 8 > fileBytes * kDeflateLargestRatio)
        return false;

    // Palette and grey to 8- or 16-bit RGB, tRNS to an alpha channel.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const bool sixteen = png_get_bit_depth(png, info) == 16;
    if (channels < 3) return false;
    const int bytesPerPixel = channels * (sixteen ? 2 : 1);
    row.resize(png_get_rowbytes(png, info));

    out.create(static_cast<int>(width), static_cast<int>(height), 24);
    if (out.empty()) return false;
    // Interlaced passes are read as the small pictures they are, each pixel
    // put straight in its place: one row of memory whatever the picture.
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    const int passes = interlaced ? PNG_INTERLACE_ADAM7_PASSES : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
        const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
        if (columns == 0 || rows == 0) continue;  // the library skips empty passes
        const png_uint_32 x0 = interlaced ? PNG_PASS_START_COL(pass) : 0, dx = interlaced ? PNG_PASS_COL_OFFSET(pass) : 1;
        const png_uint_32 y0 = interlaced ? PNG_PASS_START_ROW(pass) : 0, dy = interlaced ? PNG_PASS_ROW_OFFSET(pass) : 1;
        for (png_uint_32 r = 0; r < rows; ++r) {
            png_read_row(png, row.data(), nullptr);
            const png_uint_32 y = y0 + r * dy;
            std::uint8_t* target = out.pixels.data() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(out.stride);
            for (png_uint_32 i = 0; i < columns; ++i)
                composePixel(over, row.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(bytesPerPixel), channels,
                             sixteen, target + static_cast<std::size_t>(x0 + i * dx) * 3);
        }
    }
    return true;
}

}  // namespace

bool decodeJpeg(std::span<const std::uint8_t> bytes, DibBitmap& out) {
    out.release();
    if (bytes.empty()) return false;
    // The library's state, released however the decoding ends.
    struct Decompressor {
        jpeg_decompress_struct info{};
        JpegError error{};
        ~Decompressor() { jpeg_destroy_decompress(&info); }
    } jpeg;
    jpeg.info.err = jpeg_std_error(&jpeg.error.manager);
    jpeg.error.manager.error_exit = jpegFail;
    jpeg.error.manager.emit_message = jpegSilence;
    const bool ok = decodeJpegFrame(jpeg.info, jpeg.error, bytes, out);
    if (!ok) out.release();
    return ok;
}

bool decodePng(std::span<const std::uint8_t> bytes, DibBitmap& out) {
    out.release();
    // The library's state, released however the decoding ends.
    struct Reader {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarning);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    } reader;
    if (!reader.info) return false;
    PngInput input{bytes};
    const OverBlack over;
    std::vector<std::uint8_t> row;
    png_set_read_fn(reader.png, &input, pngRead);
    const bool ok = decodePngFrame(reader.png, reader.info, over, row, bytes.size(), out);
    if (!ok) out.release();
    return ok;
}

}  // namespace velk::graphics
