// SPDX-License-Identifier: MIT
// The loader's settings commands and convgif.
#include <array>

#include "engine/graphics/image_decoders.h"
#include "engine/graphics/image_loader.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::graphics {

namespace {

using script::CommandEntry;
using script::CommandGroup;

void cmdTransmode(Engine& e, bool) {
    script::Token word;
    script::readToken(e, word);
    // The reference writes straight into the stored settings; an unknown word assigns nothing, so
    // the previous mode stands.
    picture::TransMode& mode = e.images.settings.defaultMode;
    if (word.view() == "leftup") {
        mode = picture::TransMode::leftup;
    } else if (word.view() == "copy") {
        mode = picture::TransMode::copy;
    } else if (word.view() == "alpha") {
        mode = picture::TransMode::alpha;
    } else {
        shell::reportErrorf(e, "構文エラー", "不正な命令\"%s\"です。", std::string("transmode"));
    }
}

// jpegMode lies outside images.settings, so resetGraphicsBoot, which replaces those settings,
// leaves it on.
void cmdJpegmode(Engine& e, bool) { e.images.jpegMode = true; }

void cmdSpi(Engine& e, bool) {
    std::string entry = script::foldName(script::readString(e));
    ImageSettings& settings = e.images.settings;
    if (settings.pluginCount == kMaxImagePlugins) shell::reportErrorf(e, "エラー", "SPI設定が多すぎます。");
    // Plug-in libraries of the original platform cannot be loaded: a PNG
    // registration is served by the built-in decoder, the others never
    // deliver a picture.
    const std::size_t bar = entry.find('|');
    // The text after the first bar decides: "name|png" is served, "name|jpg" is not. The npos test
    // matters because npos + 1 wraps to 0, and a bare "png" without a bar would then pass as
    // served.
    const bool served = bar != std::string::npos && entry.substr(bar + 1) == "png";
    if (!served) {
        // Without a bar the whole entry counts as the library name and the extension is empty.
        const std::string library = entry.substr(0, bar), extension = bar == std::string::npos ? "" : entry.substr(bar + 1);
        shell::trace(e, "plugin",
                     "image plug-in " + platform::cp932ToUtf8(library) + " for " + platform::cp932ToUtf8(extension) +
                         " cannot be loaded on this platform; the registration is skipped");
    }
    // Entries that are not served are stored too, so they also count towards kMaxImagePlugins.
    settings.plugins[static_cast<std::size_t>(settings.pluginCount++)] = ImagePlugin{entry, served};
}

void cmdConvgif(Engine& e, bool) {
    const std::string file = script::readString(e);
    picture::DibBitmap bitmap;
    // The size limit caps how much of the archive or disk is read into memory, and decoding goes
    // into a local bitmap, so the background is touched only once a complete picture exists.
    auto bytes = e.files.read(file, picture::kMaxPictureFileBytes);
    // A file that is missing or no JPEG leaves the background as it is.
    if (!bytes || !decodeJpeg(*bytes, bitmap)) return;
    picture::Surface decoded;
    decoded.adopt(std::move(bitmap));
    // The picture lands unscaled in the top-left corner; background beyond its width and height
    // keeps its pixels. Nothing here marks an area or shows the window.
    picture::copyRect(e.screen.backgroundSurface, 0, 0, decoded.width, decoded.height, decoded, 0, 0);
}

constexpr std::array kCommands = {
    CommandEntry{"transmode", CommandGroup::DefineOnly, cmdTransmode},
    CommandEntry{"jpegmode", CommandGroup::DefineOnly, cmdJpegmode},
    CommandEntry{"spi", CommandGroup::DefineOnly, cmdSpi},
    CommandEntry{"convgif", CommandGroup::Both, cmdConvgif},
};

}  // namespace

// The span points into a constant with static storage, so callers may keep it.
std::span<const CommandEntry> imageCommands() { return kCommands; }

}  // namespace velk::graphics
