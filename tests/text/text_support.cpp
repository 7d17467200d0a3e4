// SPDX-License-Identifier: MIT
#include "tests/text/text_support.h"

#include <algorithm>

#include "picture/surface.h"
#include "platform/encoding.h"
#include "platform/fonts.h"
#include "tests/support/read_file.h"

namespace velk::testing {

// Looks up lines in a scenario's trace and compares its screenshots with pictures drawn here. Both
// lookups match whole lines and give -1 for a missing one. For pictures, the expected side starts
// as blackPicture and gets its text from drawReferenceUnit, the actual side comes from
// readScreenshot, and comparePictures counts the pixels that differ. Both sides use the same
// layout, three bytes a pixel without row padding.
long timeOf(const ScenarioResult& r, const std::string& line, int occurrence) {
    for (const std::string& timed : r.traceTimed) {
        // The first space ends the time, so later spaces stay in the text: "120 wait click" splits
        // into 120 and "wait click".
        std::size_t space = timed.find(' ');
        if (space == std::string::npos || timed.substr(space + 1) != line) continue;
        // Counts down on matching lines only: with occurrence 2 the first match leaves 1 and the
        // second reaches 0 and returns.
        if (--occurrence == 0) return std::stol(timed.substr(0, space));
    }
    return -1;
}

long indexOf(const ScenarioResult& r, const std::string& line) {
    auto it = std::find(r.trace.begin(), r.trace.end(), line);
    return it == r.trace.end() ? -1 : static_cast<long>(it - r.trace.begin());
}

Picture blackPicture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bgr.assign(static_cast<std::size_t>(width) * height * 3, 0);
    return p;
}

Picture readScreenshot(const ScenarioResult& r, const std::string& name) {
    const std::vector<std::uint8_t> bytes = readFile(r.screenshotDir / (name + ".bmp"));
    picture::DibBitmap bmp;
    Picture p;
    // Pixel bytes are copied unconverted, so other depths give the empty picture, which
    // comparePictures then reports as a size mismatch.
    if (!bmp.loadMemory(bytes) || bmp.bitCount != 24) return p;
    p = blackPicture(bmp.width, bmp.height);
    // The bitmap's rows run bottom-up: row 0 of the picture comes from row height - 1. Stepping by
    // stride skips any padding.
    for (int y = 0; y < bmp.height; ++y)
        std::copy_n(&bmp.pixels[static_cast<std::size_t>(bmp.height - 1 - y) * bmp.stride], bmp.width * 3, p.at(0, y));
    return p;
}

// Writes without bounds checks: the unit must fit, with one more column on its right when the
// shadow is on.
void drawReferenceUnit(Picture& p, const std::string& unitUtf8, int x, int y, std::uint32_t color,
                       const ReferenceStyle& style) {
    const int w3 = 3 * style.glyphWidth;
    const int h3 = 3 * style.glyphHeight;
    std::vector<unsigned> big(static_cast<std::size_t>(w3) * h3, 0);
    platform::Fonts fonts;
    platform::FontFace face = fonts.openFont(platform::sj(style.faceUtf8));
    std::string unit = platform::sj(unitUtf8);
    int pen = 0;
    for (std::size_t i = 0; i < unit.size();) {
        std::size_t n = platform::isLeadByte(static_cast<unsigned char>(unit[i])) ? 2 : 1;
        platform::GlyphCoverage g = fonts.renderGlyph(face, unit.substr(i, n), {w3, h3}, style.bold);
        for (int gy = 0; gy < std::min(g.height, h3); ++gy)
            for (int gx = 0; gx < g.width; ++gx)
                if (pen + gx < w3) {
                    unsigned& d = big[static_cast<std::size_t>(gy * w3 + pen + gx)];
                    // Where two glyphs overlap the stronger coverage wins; a sum could leave the 0
                    // to 255 range.
                    d = std::max<unsigned>(d, g.at(gx, gy));
                }
        pen += g.advance;
        i += n;
    }
    // Multiplies as fractions of 255 and truncates: T(200, 128) = 25600 / 255 = 100.
    auto T = [](unsigned a, unsigned b) { return a * b / 255; };
    const unsigned ink[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
    const unsigned weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int cy = 0; cy < style.glyphHeight; ++cy)
        for (int cx = 0; cx < style.glyphWidth; ++cx) {
            unsigned sum = 0;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) sum += weights[j][i] * big[static_cast<std::size_t>((3 * cy + j) * w3 + 3 * cx + i)];
            // The weights add up to 16, so a fully covered 3x3 block gives 16 * 255 / 16 = 255.
            unsigned a = sum / 16;
            std::uint8_t* s = p.at(x + cx, y + cy);
            for (int k = 0; k < 3; ++k) s[k] = static_cast<std::uint8_t>(std::min(255u, T(ink[k], a) + T(s[k], 255 - a)));
            if (style.shadow) {
                // The shadow goes down before the next column is drawn, so that column's ink is
                // blended over the darkened pixel.
                std::uint8_t* right = p.at(x + cx + 1, y + cy);
                for (int k = 0; k < 3; ++k) right[k] = static_cast<std::uint8_t>(T(right[k], 255 - a));
            }
        }
}

long comparePictures(const Picture& expected, const Picture& actual, std::string& where) {
    if (expected.width != actual.width || expected.height != actual.height) {
        where = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height);
        return -1;
    }
    long differing = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (!std::equal(expected.at(x, y), expected.at(x, y) + 3, actual.at(x, y)) && differing++ == 0)
                where = "first at " + std::to_string(x) + "," + std::to_string(y);
    // The scan runs row by row, so `where` names the topmost, then leftmost difference; with no
    // difference it is left as it was.
    return differing;
}

}  // namespace velk::testing
