// SPDX-License-Identifier: MIT
// SPB streams: from memory and from a stream (the two must agree), and a
// decoded picture written again decodes to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>

#include "archive/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using velk::picture::DibBitmap;
    DibBitmap fromMemory, fromStream;
    const bool decoded = velk::archive::decodeSpb(std::span<const std::uint8_t>(data, size), fromMemory);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (velk::archive::decodeSpb(in, size, fromStream) != decoded || fromStream.pixels != fromMemory.pixels) std::abort();
    if (!decoded) return 0;
    if (size < velk::archive::spbLeastBytes(fromMemory.width, fromMemory.height)) std::abort();

    velk::picture::Surface picture;
    picture.adopt(std::move(fromMemory));
    const std::vector<std::uint8_t> again = velk::archive::encodeSpb(picture.view());
    DibBitmap back;
    if (!velk::archive::decodeSpb(again, back) || back.pixels != picture.bits) std::abort();
    return 0;
}
