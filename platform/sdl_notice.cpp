// SPDX-License-Identifier: MIT
#include "platform/sdl_notice.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/fonts.h"

namespace velk::platform {

namespace {

// Two seconds: long enough to read a few words, short enough not to stand
// in the way of the next page.
constexpr std::uint32_t kShownMs = 2000;
// In picture pixels: 16-pixel characters, readable at 1x and small beside
// a 640-pixel picture; 6 pixels of band around them and 8 to the edges.
constexpr int kGlyphPixels = 16;
constexpr int kPadding = 6;
constexpr int kMargin = 8;
// The band: black at 60 % (153 of 255), the picture showing through.
constexpr Uint8 kBandAlpha = 153;

// SDL_DestroyRenderer also frees the textures made with its renderer, so a notice that still holds
// one has to go before the renderer does.
struct TextureClose {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

}  // namespace

// A non-null texture is what "shown" means throughout; width, height and until hold meaning only
// while there is one.
struct Notice::State {
    Fonts fonts;
    std::unique_ptr<SDL_Texture, TextureClose> texture;
    int width = 0;  // the text's, in picture pixels
    int height = 0;
    std::uint32_t until = 0;
};

Notice::Notice() : state_(std::make_unique<State>()) {}
Notice::~Notice() = default;

// Drops the former notice first, so each early return below leaves nothing shown. The text is
// walked once to measure it and render its glyphs, then the glyphs are painted into one buffer
// that becomes the texture.
void Notice::show(SDL_Renderer* renderer, std::string_view text, std::uint32_t now) {
    State& s = *state_;
    s.texture.reset();
    const FontFace face = s.fonts.openFont(sj("ＭＳ ゴシック"));
    // The characters side by side, white, their coverage as alpha.
    std::vector<GlyphCoverage> glyphs;
    std::vector<int> steps;
    int width = 0;
    int ascent = 0;
    int below = 0;
    for (std::size_t i = 0; i < text.size();) {
        // A lead byte takes the byte after it along, as one 16-pixel cell; other bytes get 8
        // pixels. A lead byte that ends the text counts as a single byte, so the walk never steps
        // past the end.
        const std::size_t n = isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
        const CellSize cell{n == 2 ? kGlyphPixels : kGlyphPixels / 2, kGlyphPixels};
        glyphs.push_back(face.valid() ? s.fonts.renderGlyph(face, text.substr(i, n), cell, false) : GlyphCoverage{});
        const GlyphCoverage& g = glyphs.back();
        // A step is at least the cell's width, even for a glyph with a smaller advance: one
        // single-byte and one two-byte character take 8 + 16 = 24 pixels unless an advance is
        // larger.
        steps.push_back(std::max(g.advance, cell.width));
        width += steps.back();
        ascent = std::max(ascent, g.ascent);
        // Rows under the baseline are kept apart from those above it, since the tallest ascent and
        // the deepest descent may come from different glyphs.
        below = std::max(below, g.height - g.ascent);
        i += n;
    }
    const int height = std::max(ascent + below, kGlyphPixels);
    if (width <= 0) return;
    std::vector<Uint32> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    int x = 0;
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const GlyphCoverage& g = glyphs[k];
        // Puts the glyphs on one baseline: with a line ascent of 14, a glyph whose ascent is 10
        // starts at row 4.
        const int top = ascent - g.ascent;
        for (int gy = 0; gy < g.height; ++gy)
            for (int gx = 0; gx < g.width; ++gx) {
                const int px = x + gx, py = top + gy;
                // A glyph's bitmap may be larger than its step; what falls outside the line is
                // cut, as it would land in another row or outside the buffer.
                if (px < 0 || py < 0 || px >= width || py >= height) continue;
                rgba[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) + static_cast<std::size_t>(px)] =
                    static_cast<Uint32>(g.at(gx, gy)) << 24 | 0x00FFFFFFu;
            }
        x += steps[k];
    }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) return;
    s.texture.reset(t);
    SDL_UpdateTexture(t, nullptr, rgba.data(), width * 4);
    // The buffer is white everywhere and only alpha tells the characters from the ground, so a
    // copy without blending would draw a white block.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    s.width = width;
    s.height = height;
    // The sum may wrap past 32 bits; expire and msLeft therefore look at the signed difference
    // instead of comparing the two times.
    s.until = now + kShownMs;
}

bool Notice::shown() const { return state_->texture != nullptr; }

bool Notice::expire(std::uint32_t now) {
    State& s = *state_;
    // With until at 256 after a wrap and now at 2^32 - 256, the difference is -512: still 512 ms
    // to go, though now is the larger number.
    if (!s.texture || static_cast<std::int32_t>(now - s.until) < 0) return false;
    s.texture.reset();
    return true;
}

std::uint32_t Notice::msLeft(std::uint32_t now) const {
    const State& s = *state_;
    // The largest value stands for no deadline, so taking the smaller of this and another wait
    // leaves the other one standing.
    if (!s.texture) return UINT32_MAX;
    const auto left = static_cast<std::int32_t>(s.until - now);
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

// Needs the renderer that show was given, because an SDL texture belongs to the renderer it was
// made with.
void Notice::draw(SDL_Renderer* renderer, const WindowRect& picture, int pictureWidth) const {
    const State& s = *state_;
    if (!s.texture || pictureWidth <= 0) return;
    // Window pixels per picture pixel: a 640-pixel picture shown 1280 wide gives 2, and all sizes
    // below are scaled by it.
    const float unit = static_cast<float>(picture.width) / static_cast<float>(pictureWidth);
    const float bandW = static_cast<float>(s.width + 2 * kPadding) * unit;
    const float bandH = static_cast<float>(s.height + 2 * kPadding) * unit;
    const float left = static_cast<float>(picture.x) + kMargin * unit;
    // Measured up from the picture's bottom edge: at scale 1, a picture 480 high at y 0 and a
    // 16-pixel line give a band of 28 and a top of 444.
    const float top = static_cast<float>(picture.y + picture.height) - kMargin * unit - bandH;
    const SDL_FRect band{left, top, bandW, bandH};
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, kBandAlpha);
    SDL_RenderFillRectF(renderer, &band);
    // The draw blend mode is the renderer's state and outlasts this call; with it off, later fills
    // replace pixels again instead of mixing.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    const SDL_FRect text{left + kPadding * unit, top + kPadding * unit, static_cast<float>(s.width) * unit,
                         static_cast<float>(s.height) * unit};
    SDL_RenderCopyF(renderer, s.texture.get(), nullptr, &text);
}

}  // namespace velk::platform
