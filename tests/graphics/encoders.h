// SPDX-License-Identifier: MIT
#pragma once
// Files for the picture tests: JPEG and PNG written with the libraries
// directly (not with the engine's decoders), and archives laid out as the
// packer writes them.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include <string>
#include <tuple>

#include "archive/archive.h"
#include "picture/surface.h"

namespace velk::graphics::testing {

// A w x h picture of repeatable noise.
inline picture::Surface noisySurface(int w, int h, unsigned seed) {
    picture::Surface s;
    s.create(w, h);
    unsigned v = seed;
    // Fills the whole buffer, any row padding included.
    for (auto& b : s.bits) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes everywhere.
        v = v * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods; bits 16 to 23 vary better.
        b = static_cast<std::uint8_t>(v >> 16);
    }
    return s;
}

// A JPEG of the picture (at the highest quality unless asked); greyscale when
// asked; progressive (the library's standard scan script) when asked.
inline std::vector<std::uint8_t> encodeJpeg(const picture::Surface& s, bool grey, int quality = 100,
                                            bool progressive = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates and grows the output itself.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(s.width);
    info.image_height = static_cast<JDIMENSION>(s.height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression come
    // after, or the defaults would replace them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(s.width) * 3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* c = s.pixel(x, y);
            if (grey) {
                // Pixels are stored blue, green, red. Grey takes the green byte alone, so Rgb{200,
                // 40, 90} becomes 40, and only the first third of row is used.
                row[static_cast<std::size_t>(x)] = c[1];
            } else {
                row[static_cast<std::size_t>(x) * 3] = c[2];
                row[static_cast<std::size_t>(x) * 3 + 1] = c[1];
                row[static_cast<std::size_t>(x) * 3 + 2] = c[0];
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress has flushed the stream.
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer; it belongs to
    // the caller.
    std::free(out);
    return bytes;
}

inline std::vector<std::uint8_t> encodePng(const picture::Surface& s) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(s.width);
    image.height = static_cast<png_uint_32>(s.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const std::uint8_t* c = s.pixel(x, y);
            rgb.insert(rgb.end(), {c[2], c[1], c[0]});
        }
    png_alloc_size_t size = 0;
    // Without a buffer this call only works out the size, which the second call then fills. Row
    // stride 0 means tightly packed rows, as rgb is built.
    png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) bytes.clear();
    bytes.resize(size);
    return bytes;
}

// Name, kind, stored bytes, expanded length.
using ArchiveMember = std::tuple<std::string, archive::MemberKind, std::vector<std::uint8_t>, std::uint32_t>;

inline std::vector<std::uint8_t> archiveBytes(const std::vector<ArchiveMember>& members) {
    std::vector<archive::ArchiveEntry> entries;
    std::vector<std::uint8_t> data;
    for (const auto& [name, kind, bytes, expanded] : members) {
        archive::ArchiveEntry e;
        e.name = archive::normaliseMemberName(name);
        e.kind = kind;
        // Counted from the start of the member data, not of the file: after a first member of 10
        // bytes the second has offset 10.
        e.offset = static_cast<std::uint32_t>(data.size());
        e.storedLength = static_cast<std::uint32_t>(bytes.size());
        // Taken as given and not compared with the bytes, so a test can declare a false length.
        e.expandedLength = expanded;
        entries.push_back(e);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    // The table can be encoded only once the loop has settled each offset and length; it goes in
    // front of the data.
    std::vector<std::uint8_t> out = archive::encodeArchiveTable(entries);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace velk::graphics::testing
