// SPDX-License-Identifier: MIT
#pragma once
// The window's scale and smoothing, kept for the next run in "window.txt"
// beside the player's other settings: the engine's own file, apart from
// envdata, whose layout other programs' games share.
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::save {

inline constexpr const char* kWindowSettingsFile = "window.txt";

// What the file holds. A scale of Auto: the player has not chosen one.
struct WindowSettings {
    platform::WindowScale scale = platform::WindowScale::Auto;
    bool smooth = false;
};

// "1", "2", "3", "fit" or "fill" (as on the command line and in the file); nothing
// for anything else.
std::optional<platform::WindowScale> windowScaleFromName(std::string_view name);
// The name of a chosen scale; "auto" for none.
const char* windowScaleName(platform::WindowScale scale);

// Lines "scale NAME" and "smooth 0|1"; lines the engine does not know and
// values it cannot read are passed over (the setting keeps its default).
WindowSettings parseWindowSettings(std::string_view text);
std::string formatWindowSettings(const WindowSettings& settings);

// Into e.shell.windowScale and smoothScaling; nothing changes without a file.
void readWindowSettings(Engine& e);
// From e.shell; a file that cannot be written is left as it was.
void writeWindowSettings(Engine& e);

}  // namespace velk::save
