// SPDX-License-Identifier: MIT
#include "engine/save/window_settings.h"

#include "engine/save/save.h"
#include "engine/core/engine.h"
#include "platform/files.h"

namespace velk::save {
namespace {

// A few short lines; anything larger is not this file.
constexpr std::size_t kMaxWindowSettingsBytes = 4096;

// Only the end of the text loses a carriage return, which lets files with CR LF line ends parse:
// "fit\r" becomes "fit".
constexpr std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Names match exactly and "auto" is not among them, so a file saying "scale auto" leaves the scale
// at its default.
std::optional<platform::WindowScale> windowScaleFromName(std::string_view name) {
    using platform::WindowScale;
    if (name == "1") return WindowScale::One;
    if (name == "2") return WindowScale::Two;
    if (name == "3") return WindowScale::Three;
    if (name == "fit") return WindowScale::Fit;
    if (name == "fill") return WindowScale::Fill;
    return std::nullopt;
}

const char* windowScaleName(platform::WindowScale scale) {
    switch (scale) {
        case platform::WindowScale::One: return "1";
        case platform::WindowScale::Two: return "2";
        case platform::WindowScale::Three: return "3";
        case platform::WindowScale::Fit: return "fit";
        case platform::WindowScale::Fill: return "fill";
        // Auto leaves the switch to share the final return, which also gives a value outside the
        // enumerators a name.
        case platform::WindowScale::Auto: break;
    }
    return "auto";
}

WindowSettings parseWindowSettings(std::string_view text) {
    WindowSettings s;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        // The test for npos ends the loop on a last line without LF: npos + 1 wraps to 0, and
        // substr(0) would hand back the same text for ever.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::size_t blank = line.find_first_of(" \t");
        // The line is already trimmed, so a blank found here lies between a key and a value; empty
        // lines and lone words drop out.
        if (blank == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, blank);
        const std::string_view value = trimmed(line.substr(blank));
        if (key == "scale") {
            // When a key is repeated, the last readable value wins.
            if (auto scale = windowScaleFromName(value)) s.scale = *scale;
        } else if (key == "smooth") {
            if (value == "0" || value == "1") s.smooth = value == "1";
        }
    }
    return s;
}

std::string formatWindowSettings(const WindowSettings& settings) {
    std::string out;
    // Auto is stored by leaving the line out, since the parser has no name for it; {Auto, false}
    // gives just "smooth 0".
    if (settings.scale != platform::WindowScale::Auto)
        out += std::string("scale ") + windowScaleName(settings.scale) + "\n";
    out += settings.smooth ? "smooth 1\n" : "smooth 0\n";
    return out;
}

void readWindowSettings(Engine& e) {
    auto bytes = platform::readPlayerFile(playerFile(e, kWindowSettingsFile), kMaxWindowSettingsBytes);
    if (!bytes) return;
    const WindowSettings s =
        parseWindowSettings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // Both fields are overwritten once a file was read, so one without a scale line sets Auto.
    e.shell.windowScale = s.scale;
    e.shell.smoothScaling = s.smooth;
}

void writeWindowSettings(Engine& e) {
    const std::string text = formatWindowSettings({e.shell.windowScale, e.shell.smoothScaling});
    // The player's files may be in the game folder, which the engine has listed.
    if (platform::replaceFileDurably(playerFile(e, kWindowSettingsFile), text.data(), text.size())) e.files.invalidate();
}

}  // namespace velk::save
