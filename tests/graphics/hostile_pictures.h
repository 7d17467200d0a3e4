// SPDX-License-Identifier: MIT
#pragma once
// Hostile pictures, each made here: small files whose headers declare far
// more than the file holds or than the picture budget allows. The engine
// must refuse every one before allocating what the header declares.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/codecs.h"
#include "tests/graphics/encoders.h"
#include "tests/graphics/png_writer.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"

namespace velk::graphics::testing {

struct HostilePicture {
    std::string what;
    std::string name;                    // as the scenario names it
    std::vector<std::uint8_t> file;      // the loose file of that name, or
    std::vector<ArchiveMember> archive;  // the members of arc.vka
};

// A JPEG whose frame header declares width x height, made from a small
// progressive one; zero bytes are added to its last scan up to `length`.
inline std::vector<std::uint8_t> jpegDeclaring(int width, int height, std::size_t length, bool progressive) {
    std::vector<std::uint8_t> jpeg =
        encodeJpeg(velk::testing::solid(16, 16, velk::testing::Rgb{90, 120, 30}), false, 90, progressive);
    const std::uint8_t frame = progressive ? 0xC2 : 0xC0;
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == frame) {
            // Marker, length (2), precision (1), then height and width.
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    if (jpeg.size() < length) jpeg.insert(jpeg.end() - 2, length - jpeg.size(), 0);  // before the end marker
    return jpeg;
}

// An SPB stream whose header declares width x height, `length` bytes long.
inline std::vector<std::uint8_t> spbDeclaring(int width, int height, std::size_t length) {
    std::vector<std::uint8_t> spb(length, 0);
    spb[0] = static_cast<std::uint8_t>(width >> 8);
    spb[1] = static_cast<std::uint8_t>(width);
    spb[2] = static_cast<std::uint8_t>(height >> 8);
    spb[3] = static_cast<std::uint8_t>(height);
    return spb;
}

// The headers (and an 8-bit colour table) of a BMP declaring width x height,
// without any rows.
inline std::vector<std::uint8_t> bmpDeclaring(int width, int height, int bits) {
    std::vector<std::uint8_t> bmp = velk::testing::makeBmp(1, 1, bits);
    bmp.resize(54 + (bits <= 8 ? 4u << bits : 0u));
    velk::testing::put32(bmp, 18, static_cast<std::uint32_t>(width));
    velk::testing::put32(bmp, 22, static_cast<std::uint32_t>(height));
    return bmp;
}

inline std::vector<HostilePicture> hostilePictures() {
    std::vector<HostilePicture> out;

    // A 4 x 4 PNG whose text chunk declares 1 GB and holds a few bytes.
    {
        PngPicture p{PngColour::rgb, 8, 4, 4, false, std::vector<std::uint16_t>(48, 100), {}, {}};
        std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        putChunk(png, "IHDR", pngHeader(4, 4, 8, PngColour::rgb, false));
        putChunk(png, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}, std::int64_t{1} << 30);
        putChunk(png, "IDAT", deflate(pngScanlines(p)));
        putChunk(png, "IEND", {});
        out.push_back({"PNG text chunk declaring 1 GB", "text.png", png, {}});
    }
    // 9000 x 9000 RGBA (324,000,000 bytes of pixels) in a few dozen bytes:
    // deflate cannot expand them that far.
    {
        std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        putChunk(png, "IHDR", pngHeader(9000, 9000, 8, PngColour::rgba, false));
        putChunk(png, "IDAT", deflate(std::vector<std::uint8_t>(64, 0)));
        putChunk(png, "IEND", {});
        out.push_back({"PNG declaring 9000x9000 in a few bytes", "wide.png", png, {}});
    }
    // 9000 x 9000 at 24 bits (243,000,000 bytes) is within the budget, but a
    // progressive stream keeps all of its coefficients besides. 10 KB cannot
    // hold one bit per 8 x 8 block; 240 KB can (1125 * 1125 blocks of
    // luminance and twice 563 * 563 of colour: 1,899,563 bits, 237,446
    // bytes), and then the coefficients (1,899,563 blocks of 128 bytes) are
    // beyond what the budget leaves beside the bitmap.
    out.push_back({"progressive JPEG 9000x9000 in 10 KB", "prog.jpg", jpegDeclaring(9000, 9000, 10 * 1024, true), {}});
    out.push_back({"progressive JPEG 9000x9000 in 240 KB", "prog240.jpg", jpegDeclaring(9000, 9000, 240'000, true), {}});
    out.push_back({"baseline JPEG 9000x9000 in 10 KB", "base.jpg", jpegDeclaring(9000, 9000, 10 * 1024, false), {}});
    // 40000 x 8 has 5000 + 2 * 2500 blocks: 4 KB holds a bit for each.
    out.push_back({"JPEG wider than the longest side", "long.jpg", jpegDeclaring(40000, 8, 4096, false), {}});

    // 20039 x 3338 needs 18,812,872 bytes of SPB at the least (spbLeastBytes).
    const std::vector<std::uint8_t> spb = spbDeclaring(20039, 3338, 13 * 1024);
    out.push_back({"SPB member 20039x3338 in 13 KB", "big.bmp", {}, {{"big.bmp", archive::kindSpb, spb, 0}}});
    out.push_back({"SPB file 20039x3338 in 13 KB", "big.spb", spb, {}});
    out.push_back({"SPB member beyond the longest side", "huge.bmp", {},
                   {{"huge.bmp", archive::kindSpb, spbDeclaring(65535, 65535, 64), 0}}});

    // LZSS: a member claiming to expand to 200,000,000 bytes from a few
    // hundred, and one whose bitmap declares 16000 x 16000 at 8 bits
    // (256,000,000 bytes: within the budget) from its headers alone.
    const std::vector<std::uint8_t> small = velk::testing::makeBmp(4, 4, 8);
    out.push_back({"LZSS member claiming 200 MB", "claim.bmp", {},
                   {{"claim.bmp", archive::kindLzss, archive::encodeLzss(small), 200'000'000}}});
    const std::vector<std::uint8_t> headers = bmpDeclaring(16000, 16000, 8);
    out.push_back({"LZSS bitmap declaring 16000x16000", "rows.bmp", {},
                   {{"rows.bmp", archive::kindLzss, archive::encodeLzss(headers), static_cast<std::uint32_t>(headers.size())}}});

    // BMP as the loader always took it: beyond the longest side, beyond the
    // total (10000 * 10000 * 3 = 300,000,000 bytes).
    out.push_back({"BMP wider than the longest side", "wide.bmp", bmpDeclaring(40000, 1, 24), {}});
    out.push_back({"BMP beyond the total", "square.bmp", bmpDeclaring(10000, 10000, 24), {}});
    // 30689 x 24672 at 1 bit is 94,740,480 bytes; kept at 24 bits it would
    // be 2,271,501,696.
    out.push_back({"1-bit BMP beyond the total at 24 bits", "mono.bmp", bmpDeclaring(30689, 24672, 1), {}});
    return out;
}

}  // namespace velk::graphics::testing
