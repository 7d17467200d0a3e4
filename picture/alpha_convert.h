// SPDX-License-Identifier: MIT
#pragma once
// The black-and-white to alpha conversion: a picture drawn on black and the
// same picture drawn on white become one picture in the alpha layout (picture
// left, mask right), with fully transparent borders trimmed.
#include <string_view>

#include "picture/surface.h"

namespace velk::picture {

// The alpha-layout picture from the picture on black and the one on white.
// Pixels that `onWhite` does not cover count as white. An empty `onBlack`
// gives an empty result.
Surface makeAlphaPicture(const Surface& onBlack, const Surface& onWhite);

enum class AlphaConvertResult { Written, NoBlackPicture, WriteFailed };

// Reads base + "_b.bmp" and, unless `blackOnly`, base + "_w.bmp" (a missing
// one counts as white) from the current folder and writes out/base.bmp,
// making the folder "out" when needed. Names are cp932.
AlphaConvertResult convertBlackWhiteToAlpha(platform::GameFiles& files, std::string_view cp932Base, bool blackOnly);

}  // namespace velk::picture
