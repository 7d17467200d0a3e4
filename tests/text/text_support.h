// SPDX-License-Identifier: MIT
#pragma once
// Helpers of the text tests: small games, trace times, and a reference
// renderer that draws text the way the text window must.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"

namespace velk::testing {

// The engine time of the first trace line equal to `line` (after the time);
// -1 when there is none.
long timeOf(const ScenarioResult& r, const std::string& line, int occurrence = 1);

// Index in the trace of the first line equal to `line`, -1 when absent.
long indexOf(const ScenarioResult& r, const std::string& line);

// A 24-bit picture, top row first, blue-green-red.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;
    std::uint8_t* at(int x, int y) { return &bgr[(static_cast<std::size_t>(y) * width + x) * 3]; }
    const std::uint8_t* at(int x, int y) const { return &bgr[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Picture blackPicture(int width, int height);
// Reads a screenshot BMP; an empty picture when it cannot be read.
Picture readScreenshot(const ScenarioResult& r, const std::string& name);

struct ReferenceStyle {
    std::string faceUtf8 = "ＭＳ ゴシック";
    int glyphWidth = 26;
    int glyphHeight = 26;
    bool bold = true;
    bool shadow = true;
};

// One unit (a full-width character or two half-width ones, UTF-8) blended
// at (x, y) in `color` (0xRRGGBB): coverage from the font at three times the
// size, filtered 1-2-1, blended with T, and the shadow to the right.
void drawReferenceUnit(Picture& p, const std::string& unitUtf8, int x, int y, std::uint32_t color,
                       const ReferenceStyle& style);

// The number of differing pixels, with the first one described in `where`.
long comparePictures(const Picture& expected, const Picture& actual, std::string& where);

}  // namespace velk::testing
