// SPDX-License-Identifier: MIT
// The composition's row kernels, every kind this processor runs, held
// against the blend formula computed here without the table: random rows of
// every length around the blocks (16, 32 and 64 pixels), with runs of clear,
// opaque and empty pixels as pictures and text have them, and the extremes
// of every weight.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "engine/graphics/pixel_rows.h"
#include "tests/support/pictures.h"

namespace velk::graphics {
namespace {

using velk::testing::blend;
using velk::testing::T;

constexpr RowKernel kKinds[] = {RowKernel::scalar, RowKernel::ssse3, RowKernel::avx2, RowKernel::avx512};

const char* nameOf(RowKernel kind) {
    switch (kind) {
        case RowKernel::scalar: return "scalar";
        case RowKernel::ssse3: return "ssse3";
        case RowKernel::avx2: return "avx2";
        case RowKernel::avx512: return "avx512";
    }
    return "?";
}

// A byte of a run-structured row: runs of 0, of 255 and of random values.
struct RunBytes {
    std::mt19937& rng;
    int kind = 0;
    int left = 0;
    std::uint8_t next() {
        if (left-- <= 0) {
            kind = static_cast<int>(rng() % 4);
            left = static_cast<int>(rng() % 70);
        }
        switch (kind) {
            case 0: return 0;
            case 1: return 255;
            case 2: return static_cast<std::uint8_t>(rng() % 2 == 0 ? 1 : 254);  // the weights next to the ends
            default: return static_cast<std::uint8_t>(rng());
        }
    }
};

std::vector<std::uint8_t> randomBytes(std::mt19937& rng, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

TEST(PixelRows, AlphaRowsOfEveryKindEqualTheFormula) {
    std::mt19937 rng(5);
    for (RowKernel kind : kKinds) {
        if (!rowKernelRuns(kind)) continue;
        for (int round = 0; round < 600; ++round) {
            const std::size_t n = rng() % 3 == 0 ? rng() % 40 : rng() % 200;
            const int alpha = rng() % 3 == 0 ? -1 : rng() % 4 == 0 ? static_cast<int>(rng() % 2) * 255 : static_cast<int>(rng() % 256);
            RunBytes runs{rng};
            std::vector<std::uint8_t> mask(3 * n), weights(3 * n);
            for (std::size_t i = 0; i < n; ++i) {
                // Only the blue byte counts; the others are anything.
                mask[3 * i] = runs.next();
                mask[3 * i + 1] = rng() % 2 ? mask[3 * i] : static_cast<std::uint8_t>(rng());
                mask[3 * i + 2] = static_cast<std::uint8_t>(rng());
            }
            const std::vector<std::uint8_t> colours = randomBytes(rng, 3 * n), before = randomBytes(rng, 3 * n);
            std::vector<std::uint8_t> out = before;
            blendAlphaRow(kind, out.data(), colours.data(), mask.data(), weights.data(), n, alpha);
            for (std::size_t i = 0; i < 3 * n; ++i) {
                const int opacity = 255 - mask[i / 3 * 3];
                const int w = alpha < 0 ? opacity : T(opacity, alpha);
                ASSERT_EQ(out[i], blend(colours[i], before[i], w))
                    << nameOf(kind) << ": round " << round << ", " << n << " pixels, alpha " << alpha << ", byte " << i;
            }
        }
    }
}

// The text layer over the screen as the composition wrote it pixel by pixel.
std::vector<std::uint8_t> coveredByFormula(std::vector<std::uint8_t> s, const std::vector<std::uint8_t>& l,
                                           const std::vector<std::uint8_t>& cov, int leftOfFirst, bool shadow) {
    for (std::size_t i = 0; i < cov.size(); ++i) {
        const int left = i == 0 ? leftOfFirst : cov[i - 1];
        for (std::size_t k = 3 * i; k < 3 * i + 3; ++k) {
            int v = s[k];
            if (shadow) v = T(v, 255 - left);
            if (cov[i] != 0) v = std::min(255, l[k] + T(v, 255 - cov[i]));
            s[k] = static_cast<std::uint8_t>(v);
        }
    }
    return s;
}

TEST(PixelRows, TextRowsOfEveryKindEqualTheFormula) {
    std::mt19937 rng(9);
    for (RowKernel kind : kKinds) {
        if (!rowKernelRuns(kind)) continue;
        for (int round = 0; round < 600; ++round) {
            const std::size_t n = rng() % 3 == 0 ? rng() % 40 : rng() % 200;
            const bool shadow = rng() % 2 == 0;
            const auto leftOfFirst = static_cast<std::uint8_t>(rng() % 2 == 0 ? 0 : rng());
            RunBytes runs{rng};
            std::vector<std::uint8_t> cov(n);
            for (auto& c : cov) c = runs.next();
            const std::vector<std::uint8_t> screen = randomBytes(rng, 3 * n);
            // The layer holds the text's colour weighted by its coverage,
            // nothing where there is none; a tenth of the rows have stray
            // bytes there, which must not show.
            const bool stray = round % 10 == 0;
            std::vector<std::uint8_t> layer = randomBytes(rng, 3 * n);
            for (std::size_t i = 0; i < n; ++i)
                for (std::size_t k = 3 * i; k < 3 * i + 3; ++k)
                    if (cov[i] != 0 || !stray) layer[k] = static_cast<std::uint8_t>(T(layer[k], cov[i]));
            std::vector<std::uint8_t> out = screen;
            coverRow(kind, out.data(), layer.data(), cov.data(), leftOfFirst, n, shadow);
            const std::vector<std::uint8_t> want = coveredByFormula(screen, layer, cov, leftOfFirst, shadow);
            for (std::size_t i = 0; i < 3 * n; ++i)
                ASSERT_EQ(out[i], want[i]) << nameOf(kind) << ": round " << round << ", " << n << " pixels, shadow "
                                           << shadow << ", byte " << i;
        }
    }
}

// Every coverage against every screen byte, with and without a shadow of
// every strength: the ends of the products are where a division goes wrong.
TEST(PixelRows, TextRowsOfEveryKindTakeEveryCoverageOverEveryByte) {
    constexpr std::size_t n = 256;
    std::vector<std::uint8_t> cov(n), layer(3 * n);
    for (std::size_t i = 0; i < n; ++i) cov[i] = static_cast<std::uint8_t>(i);
    for (RowKernel kind : kKinds) {
        if (!rowKernelRuns(kind)) continue;
        for (int value = 0; value < 256; value += 3) {
            for (std::size_t i = 0; i < 3 * n; ++i) layer[i] = static_cast<std::uint8_t>(T(255 - value, cov[i / 3]));
            const std::vector<std::uint8_t> screen(3 * n, static_cast<std::uint8_t>(value));
            for (bool shadow : {false, true}) {
                std::vector<std::uint8_t> out = screen;
                coverRow(kind, out.data(), layer.data(), cov.data(), 255, n, shadow);
                ASSERT_EQ(out, coveredByFormula(screen, layer, cov, 255, shadow))
                    << nameOf(kind) << ": screen byte " << value << ", shadow " << shadow;
            }
        }
    }
}

TEST(PixelRows, TintsOfEveryKindEqualTheFormula) {
    std::mt19937 rng(13);
    for (RowKernel kind : kKinds) {
        if (!rowKernelRuns(kind)) continue;
        for (int round = 0; round < 400; ++round) {
            const std::size_t n = rng() % 3 == 0 ? rng() % 70 : rng() % 300;
            // Three different multipliers, the ends among them.
            std::array<std::uint8_t, 3> multiplier{};
            for (auto& m : multiplier) m = static_cast<std::uint8_t>(rng() % 4 == 0 ? (rng() % 2) * 255 : rng());
            const std::vector<std::uint8_t> before = randomBytes(rng, 3 * n);
            std::vector<std::uint8_t> out = before;
            tintRow(kind, out.data(), n, multiplier);
            for (std::size_t i = 0; i < 3 * n; ++i)
                ASSERT_EQ(out[i], T(before[i], multiplier[i % 3]))
                    << nameOf(kind) << ": round " << round << ", " << n << " pixels, byte " << i;
        }
    }
}

}  // namespace
}  // namespace velk::graphics
