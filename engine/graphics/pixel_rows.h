// SPDX-License-Identifier: MIT
#pragma once
// Row kernels of the composition: the blend of an alpha picture's row and
// of the text layer's row over the screen, vectorised as far as the
// processor allows. Every kind gives the same bytes as the blend table
// (T(x, a) = floor(x * a / 255)); the tests hold each kind the processor
// has against the formula.
#include <array>
#include <cstddef>
#include <cstdint>

namespace velk::graphics {

// The instruction sets a kernel may use, from none up.
// avx512: with its byte and word instructions and byte permutes.
enum class RowKernel : std::uint8_t { scalar, ssse3, avx2, avx512 };

// The best kind this processor runs.
RowKernel bestRowKernel();
// Whether this processor runs that kind.
bool rowKernelRuns(RowKernel kind);

// One row of `n` pixels of an alpha picture over `out`: `colours` and
// `mask` are rows of three bytes a pixel; the weight of a pixel is 255 minus
// its mask's blue byte, scaled by `alpha` unless that is negative.
// `weights` is scratch of 3 * n bytes.
void blendAlphaRow(RowKernel kind, std::uint8_t* out, const std::uint8_t* colours, const std::uint8_t* mask,
                   std::uint8_t* weights, std::size_t n, int alpha);

// One row of `n` pixels of the text layer over the screen: `coverage[i]` is
// pixel i's coverage (0: none, 255: full), `leftOfFirst` the coverage of the
// pixel left of the first (0 when there is none). With `shadow`, a pixel is
// first darkened by its left neighbour's coverage; then the layer's colour
// (already weighted by the coverage) goes on top of what the coverage lets
// through, clipped at 255. A pixel without coverage keeps its shadowed value.
void coverRow(RowKernel kind, std::uint8_t* screen, const std::uint8_t* layer, const std::uint8_t* coverage,
              std::uint8_t leftOfFirst, std::size_t n, bool shadow);

// One row of `n` pixels tinted: each byte k of a pixel becomes
// T(byte, multiplier[k]) (blue, green, red).
void tintRow(RowKernel kind, std::uint8_t* pixels, std::size_t n, const std::array<std::uint8_t, 3>& multiplier);

}  // namespace velk::graphics
