// SPDX-License-Identifier: MIT
// Text sprites: a line of text drawn once per colour, each copy beside the
// mask of the text, so that the sprite shows only the characters.
#include <algorithm>
#include <vector>

#include "engine/graphics/image_loader.h"
#include "engine/core/engine.h"
#include "platform/encoding.h"
#include "platform/fonts.h"

namespace velk::graphics {

using picture::blendT;
using picture::Surface;

namespace {

// Builds the picture of a text sprite: for each requested colour a text area and, directly to its
// right, a mask area of the same size. renderTextSprite settles the font and the picture's size,
// has renderUnit turn the text into coverage once, and then lets drawCoverage lay that coverage
// into both areas, in the colour on the left and in black on the mask. Coverage runs from 0 to 255
// and carries no colour, so the copies can share it. Requests that fail the size test leave before
// the surface is created.
constexpr int kMaxGlyphSize = 512;

// Coverage of one character cell, drawn at three times the size and
// filtered down with the weights 1 2 1 / 2 4 2 / 1 2 1.
struct CellCoverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;
    std::uint8_t at(int x, int y) const {
        return values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

CellCoverage renderUnit(platform::Fonts& fonts, platform::FontFace face, std::string_view unit, const TextSpriteFont& font) {
    // Both sides of the cell are tripled, so every final pixel has its own 3 by 3 block: a 24 by
    // 24 glyph is drawn into 72 by 72.
    const int big = 3;
    const platform::CellSize cell{font.glyphWidth * big, font.glyphHeight * big};
    // A unit is one double-byte character or two single-byte ones side by side.
    std::vector<std::uint8_t> large(static_cast<std::size_t>(cell.width) * static_cast<std::size_t>(cell.height), 0);
    int penX = 0;
    for (std::size_t i = 0; i < unit.size();) {
        const std::size_t len = platform::isLeadByte(static_cast<unsigned char>(unit[i])) ? 2 : 1;
        const platform::GlyphCoverage g = fonts.renderGlyph(face, unit.substr(i, len), cell, false);
        for (int y = 0; y < std::min(g.height, cell.height); ++y)
            for (int x = 0; x < g.width && penX + x < cell.width; ++x) {
                std::uint8_t& v = large[static_cast<std::size_t>(y) * static_cast<std::size_t>(cell.width) +
                                        static_cast<std::size_t>(penX + x)];
                v = std::max(v, g.at(x, y));
            }
        penX += g.advance;
        i += len;
    }
    CellCoverage out;
    out.width = font.glyphWidth;
    out.height = font.glyphHeight;
    out.values.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    static constexpr int kWeights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sum = 0;
            for (int dy = 0; dy < 3; ++dy) {
                const auto row = static_cast<std::size_t>(y * big + dy) * static_cast<std::size_t>(cell.width);
                for (int dx = 0; dx < 3; ++dx) sum += kWeights[dy][dx] * large[row + static_cast<std::size_t>(x * big + dx)];
            }
            // The nine weights add up to 16, so a fully covered block gives 255 * 16 / 16 = 255
            // and the result fits a byte.
            out.values[static_cast<std::size_t>(y * out.width + x)] = static_cast<std::uint8_t>(sum / 16);
        }
    // Bold: the strokes a second time one pixel to the right.
    if (font.bold)
        for (int y = 0; y < out.height; ++y)
            for (int x = out.width - 1; x > 0; --x) {
                std::uint8_t& v = out.values[static_cast<std::size_t>(y * out.width + x)];
                // Going from right to left, the left neighbour still holds its original value: 0
                // 200 0 0 becomes 0 200 200 0. In the other direction the stroke would smear to
                // the end of the row.
                v = std::max(v, out.values[static_cast<std::size_t>(y * out.width + x - 1)]);
            }
    return out;
}

// Blends one character's coverage in `colour` (blue, green, red) into the
// picture area at (left, 0) of width `areaWidth`.
void drawCoverage(Surface& s, int areaLeft, int areaWidth, int x0, const CellCoverage& c, const std::uint8_t colour[3],
                  bool shadow) {
    for (int y = 0; y < std::min(c.height, s.height); ++y)
        for (int x = 0; x < c.width; ++x) {
            const int px = x0 + x;
            // Clipping to the area's own width keeps a wide glyph from running into the mask or
            // the next colour's copy.
            if (px < 0 || px >= areaWidth) break;
            const unsigned cov = c.at(x, y);
            std::uint8_t* p = s.pixel(areaLeft + px, y);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(std::min(255u, static_cast<unsigned>(blendT(p[k], 255 - cov) + blendT(colour[k], cov))));
            // The shadow darkens the pixel to the right before the loop reaches it, so the
            // character's own coverage there is blended over the shadow. The mask gets the same
            // step, which makes the shadow part of the visible shape.
            if (shadow && px + 1 < areaWidth) {
                std::uint8_t* right = p + 3;
                for (int k = 0; k < 3; ++k) right[k] = blendT(right[k], 255 - cov);
            }
        }
}

}  // namespace

void renderTextSprite(Engine& e, Surface& s, const TextSpriteRequest& request) {
    const ImageState& images = e.images;
    // A copy, so that the request's size does not change the stored settings. A sized request
    // takes its face, bold and shadow from the text window's font even when a sprite font is set.
    TextSpriteFont font = (!request.sized && images.spriteFont) ? *images.spriteFont : images.textWindowFont;
    if (request.sized) {
        font.glyphWidth = request.glyphWidth;
        font.glyphHeight = request.glyphHeight;
        font.pitch = request.spacing + request.glyphWidth;
    }
    const auto n = static_cast<std::int64_t>(request.text.size());
    const auto m = static_cast<std::int64_t>(request.colours.size());
    // The pitch covers two bytes, hence the half: 4 bytes at pitch 26 give 52 pixels.
    std::int64_t halfWidth = n * font.pitch / 2;
    // With negative spacing the last glyph is wider than its step: glyphs of 24 with spacing -4
    // have pitch 20, so 4 bytes need 40 + 4 = 44, just where the second glyph ends (20 + 24).
    if (request.sized && font.pitch < font.glyphWidth) halfWidth += font.glyphWidth - font.pitch;
    const std::int64_t height = font.glyphHeight;
    // Sizes that leave no room (no height, spacing eating the glyphs) or
    // glyphs beyond any font size give an empty picture.
    if (halfWidth <= 0 || height <= 0 || m <= 0 || font.glyphWidth <= 0 || font.pitch <= 0 ||
        font.glyphWidth > kMaxGlyphSize || font.glyphHeight > kMaxGlyphSize || 2 * halfWidth * m > picture::kMaxPictureSide ||
        height > picture::kMaxPictureSide)
        return;
    const int W = static_cast<int>(halfWidth), H = static_cast<int>(height);
    s.create(2 * W * static_cast<int>(m), H);

    const platform::FontFace face = e.text.fonts.openFont(font.face);
    // The mask: white, with the text in black.
    std::vector<std::pair<int, CellCoverage>> units;
    int drawn = 0;
    for (std::size_t i = 0; i < request.text.size();) {
        const char c = request.text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        const std::size_t len = std::min<std::size_t>(2, request.text.size() - i);
        units.emplace_back(drawn * font.pitch, renderUnit(e.text.fonts, face, std::string_view(request.text).substr(i, len), font));
        ++drawn;
        i += len;
    }
    const std::uint8_t black[3] = {0, 0, 0};
    for (std::int64_t k = 0; k < m; ++k) {
        const int colourLeft = static_cast<int>(2 * W * k), maskLeft = colourLeft + W;
        s.fillRect(maskLeft, 0, maskLeft + W, H, 0xFFFFFF);
        const std::uint32_t rgb = request.colours[static_cast<std::size_t>(k)];
        // Low byte first: 0xFF8000 becomes 00, 80, FF in the order drawCoverage expects.
        const std::uint8_t colour[3] = {static_cast<std::uint8_t>(rgb & 0xFF), static_cast<std::uint8_t>(rgb >> 8 & 0xFF),
                                        static_cast<std::uint8_t>(rgb >> 16 & 0xFF)};
        for (const auto& [x, coverage] : units) {
            drawCoverage(s, colourLeft, W, x, coverage, colour, font.shadow);
            drawCoverage(s, maskLeft, W, x, coverage, black, font.shadow);
        }
    }
}

}  // namespace velk::graphics
