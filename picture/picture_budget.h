// SPDX-License-Identifier: MIT
#pragma once
// How large a picture the engine agrees to decode, decided here once for
// every format. Each decoder checks the sizes its header declares against
// this before it allocates anything, so that a small hostile file cannot make
// the engine reserve memory or spend time out of proportion to its length.
#include <cstdint>

namespace velk::picture {

// The largest square promised at every depth: 8192 x 8192, 4 bytes a pixel
// (the widest pixel any format has: 32-bit BMP) is 8192 * 8192 * 4 =
// 268,435,456 bytes = 256 MiB. That is the cap on the decoded pixel data of
// one picture, rows padded to four bytes included.
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{8192} * 8192 * 4;

// The longest side: 32768 = 2^15. Two sides multiplied stay below 2^30 and so
// fit an int wherever code multiplies them; it is four times the promised
// 8192, so long scrolling pictures (32768 x 2048 at 32 bits is exactly the
// total above) still load.
inline constexpr int kMaxPictureSide = 32768;

// A picture file is read whole only up to the largest picture plus room for
// its headers: a BMP's file and info headers with a full colour table are
// 14 + 124 + 256 * 4 = 1162 bytes, rounded up to 4096.
inline constexpr std::uint64_t kMaxPictureFileBytes = kMaxPictureBytes + 4096;

// Bytes in one row of `width` pixels at `bits` bits, padded to four.
constexpr std::uint64_t pictureStride(std::uint64_t width, int bits) {
    return (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
}

// True when a width x height picture at `bits` bits a pixel is within the
// budget: both sides from 1 to kMaxPictureSide and its padded rows together
// at most kMaxPictureBytes. Sides are taken as 64-bit so that any header
// field can be given as it is.
constexpr bool pictureFits(std::uint64_t width, std::uint64_t height, int bits) {
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    if (bits <= 0 || bits > 32) return false;
    return pictureStride(width, bits) * height <= kMaxPictureBytes;
}

}  // namespace velk::picture
