// JPEG through libjpeg (6b interface) and PNG through libpng, both from
// memory, into bottom-up bitmaps.
#include "engine/graphics/image_decoders.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace velk::graphics {

using picture::DibBitmap;

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    // The library's error manager is the first member of JpegError.
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

bool sizeAllowed(std::uint64_t w, std::uint64_t h, int bits) {
    if (w == 0 || h == 0 || w > picture::kMaxDimension || h > picture::kMaxDimension) return false;
    return static_cast<std::uint64_t>(picture::strideFor(static_cast<std::int64_t>(w), bits)) * h <=
           picture::kMaxImageBytes;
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
    if (!sizeAllowed(info.output_width, info.output_height, bits)) return false;
    out.create(static_cast<int>(info.output_width), static_cast<int>(info.output_height), bits);
    if (out.empty()) return false;
    if (grey)
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            out.colorTable[static_cast<std::size_t>(i)] = picture::RgbQuad{v, v, v, 0};
        }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        // Rows come top first; the bitmap keeps the bottom row first.
        const auto row = static_cast<std::size_t>(out.height - 1 - static_cast<int>(info.output_scanline));
        JSAMPROW target = out.pixels.data() + row * static_cast<std::size_t>(out.stride);
        if (jpeg_read_scanlines(&info, &target, 1) != 1) return false;
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool decodeJpeg(std::span<const std::uint8_t> bytes, DibBitmap& out) {
    out.release();
    if (bytes.empty()) return false;
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegSilence;
    const bool ok = decodeJpegFrame(info, error, bytes, out);
    jpeg_destroy_decompress(&info);
    if (!ok) out.release();
    return ok;
}

bool decodePng(std::span<const std::uint8_t> bytes, DibBitmap& out) {
    out.release();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Transparency is composed over black: the picture is opaque like a BMP.
    image.format = PNG_FORMAT_BGR;
    if (!sizeAllowed(image.width, image.height, 24)) {
        png_image_free(&image);
        return false;
    }
    out.create(static_cast<int>(image.width), static_cast<int>(image.height), 24);
    if (out.empty()) {
        png_image_free(&image);
        return false;
    }
    png_color black{0, 0, 0};
    // A negative row stride stores the rows bottom-up, as the bitmap keeps them.
    if (!png_image_finish_read(&image, &black, out.pixels.data(), -out.stride, nullptr)) {
        png_image_free(&image);
        out.release();
        return false;
    }
    return true;
}

}  // namespace velk::graphics
