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

#include "engine/script/dispatcher.h"
#include "picture/surface.h"
#include "platform/encoding.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

inline constexpr int kMaxImagePlugins = 50;
inline constexpr std::size_t kMaxTextSpriteColours = 11;

struct ImagePlugin {
    std::string entry;  // "library|extension", lower case
    bool served = false;  // an extension the engine decodes itself
};

// Back to these defaults at every boot.
struct ImageSettings {
    picture::TransMode defaultMode = picture::TransMode::leftup;  // transmode
    bool resetInProgress = false;  // missing pictures become a black placeholder
    std::array<ImagePlugin, kMaxImagePlugins> plugins;             // spi
    int pluginCount = 0;
};

// The font of text sprites: the text window's font, or the one `spfont` set.
struct TextSpriteFont {
    std::string face;  // cp932
    int glyphWidth = 26;
    int glyphHeight = 26;
    int pitch = 26;
    bool bold = true;
    bool shadow = true;
};

struct ImageState {
    ImageSettings settings;
    // Kept across boots.
    bool jpegMode = false;     // jpegmode
    bool noLoadError = false;  // noloaderror
    // The text module keeps these in line with the text window and spfont.
    TextSpriteFont textWindowFont{platform::sj("ＭＳ ゴシック")};
    std::optional<TextSpriteFont> spriteFont;
};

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
