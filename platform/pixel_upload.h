// SPDX-License-Identifier: MIT
#pragma once
// The engine's pictures (blue, green, red, three bytes a pixel) as the
// window's 32-bit pixels (0xFFRRGGBB).
#include <cstdint>

namespace velk::platform {

// `pixels` pixels of a row.
void bgrToXrgb(const std::uint8_t* bgr, std::uint32_t* xrgb, int pixels);

}  // namespace velk::platform
