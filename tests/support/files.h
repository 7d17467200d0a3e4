// SPDX-License-Identifier: MIT
#pragma once
// Files for the tests: a scratch folder that is also the working folder,
// BMP images made in memory, file helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/read_file.h"

namespace velk::testing {

// A fresh folder under the system's temporary folder, made the working
// folder for the test and removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        old_ = std::filesystem::current_path();
        EXPECT_TRUE(temp_.create());
        platform::setWorkingFolder(temp_.path());
    }
    ~ScratchFolder() { platform::setWorkingFolder(old_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return temp_.path(); }

private:
    std::filesystem::path old_;
    platform::TempFolder temp_;
};

// Written behind the back of every platform::GameFiles: one that may have
// listed the folder calls invalidate() before looking for the file.
inline void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::filesystem::path& p, const std::string& text) {
    writeFile(p, std::vector<std::uint8_t>(text.begin(), text.end()));
}

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A BMP file image: `colors` colour-table entries (the depth's full count
// when -1), pixels from `seed` (smooth gradients with some noise, so that the
// codecs meet both runs and jumps).
inline std::vector<std::uint8_t> makeBmp(int width, int height, int bits, unsigned seed = 1, int colors = -1) {
    const int fullColors = bits <= 8 ? 1 << bits : 0;
    const int entries = colors < 0 ? fullColors : colors;
    const std::size_t stride = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
    const std::size_t offBits = 54 + 4 * static_cast<std::size_t>(entries);
    std::vector<std::uint8_t> b(offBits + stride * static_cast<std::size_t>(height), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, static_cast<std::uint32_t>(offBits));
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(width));
    put32(b, 22, static_cast<std::uint32_t>(height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<std::uint32_t>(bits));
    put32(b, 46, colors < 0 ? 0u : static_cast<std::uint32_t>(colors));
    std::mt19937 rng(seed);
    for (int i = 0; i < entries; ++i)
        for (int k = 0; k < 3; ++k) b[54 + 4 * i + k] = static_cast<std::uint8_t>(rng());
    for (int y = 0; y < height; ++y) {
        const int rowBytes = (width * bits + 7) / 8;  // padding stays 0
        for (int x = 0; x < rowBytes; ++x) {
            const unsigned noise = rng() % 8 == 0 ? rng() : 0;
            b[offBits + y * stride + x] = static_cast<std::uint8_t>(x * 3 + y * 5 + noise);
        }
    }
    return b;
}

inline std::vector<std::uint8_t> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& c : v) c = static_cast<std::uint8_t>(rng());
    return v;
}

}  // namespace velk::testing
