// SPDX-License-Identifier: MIT
#pragma once
// The picture formats that are not BMP or SPB: JPEG (colour pictures become
// 24-bit, greyscale ones 8-bit with a grey colour table) and PNG (24-bit,
// for games that shipped PNG through an image plug-in).
#include <cstdint>
#include <span>

#include "picture/surface.h"

namespace velk::graphics {

// False, with the bitmap empty, when the bytes are no picture of the format
// or it is larger than the picture limits.
bool decodeJpeg(std::span<const std::uint8_t> bytes, picture::DibBitmap& out);
bool decodePng(std::span<const std::uint8_t> bytes, picture::DibBitmap& out);

}  // namespace velk::graphics
