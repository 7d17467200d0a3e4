// SPDX-License-Identifier: MIT
// LZSS: any input decodes within its bounds, the three decoders agree, and
// any input packed and unpacked comes back whole.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "archive/codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    // As much output as the input can give, and one byte more.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(velk::archive::lzssLargestExpansion(size)) + 1);
    const std::size_t n = velk::archive::decodeLzss(in, out);
    if (n > velk::archive::lzssLargestExpansion(size)) std::abort();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream stream(bytes);
    std::vector<std::uint8_t> fromStream(out.size());
    if (velk::archive::decodeLzssToMemory(stream, static_cast<std::uint32_t>(size), fromStream) != n ||
        !std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), fromStream.begin()))
        std::abort();
    std::istringstream again(bytes);
    std::ostringstream file;
    if (!velk::archive::decodeLzssToFile(again, static_cast<std::uint32_t>(size), file, out.size()) ||
        file.str() != std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)))
        std::abort();

    const std::vector<std::uint8_t> packed = velk::archive::encodeLzss(in);
    std::vector<std::uint8_t> unpacked(size + 20);
    const std::size_t m = velk::archive::decodeLzss(packed, unpacked);
    if (m != size || !std::equal(in.begin(), in.end(), unpacked.begin())) std::abort();
    return 0;
}
