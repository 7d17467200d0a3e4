// SPDX-License-Identifier: MIT
#pragma once
// Image tags and image loading: a tag names a file (loose, archived or through
// a plug-in registration) and says how the picture is drawn, how many cells
// it holds and how they animate, or that it is a line of text drawn as a
// sprite.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/command_entry.h"
#include "picture/surface.h"
#include "platform/encoding.h"
#include "engine/core/graphics_state.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// What a text sprite tag asks for.
struct TextSpriteRequest {
    bool sized = false;
    int glyphWidth = 0;
    int glyphHeight = 0;
    int spacing = 0;
    std::vector<std::uint32_t> colours;  // 0xRRGGBB, one cell each
    std::string text;                    // cp932
};

// The picture of a tag in `surface`. Loading the tag the surface already
// holds only rewinds it to cell 0. Failures end the engine with their
// message, except where JPEG mode or the no-load-error switch silences them:
// the surface is then left empty.
void loadImage(Engine& e, picture::Surface& surface, std::string_view tag);
// loadImage; in JPEG mode a picture that did not load is tried again as .jpg.
void loadImageJpegRetry(Engine& e, picture::Surface& surface, std::string_view tag);
// The tag with its extension turned from bmp to jpg.
std::string jpegRetryName(std::string_view tag);

// Draws a text sprite into `surface`: one cell per colour, each the text in
// that colour beside its mask.
void renderTextSprite(Engine& e, picture::Surface& surface, const TextSpriteRequest& request);

// transmode, jpegmode, spi, convgif.
std::span<const script::CommandEntry> imageCommands();

}  // namespace velk::graphics
