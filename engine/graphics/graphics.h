// SPDX-License-Identifier: MIT
#pragma once
// The graphics module's entry points for the rest of the engine.
#include <span>
#include <string>
#include <string_view>

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/scene.h"
#include "engine/core/command_entry.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// The graphics state at the start of a boot cycle: image settings (JPEG mode
// and the no-load-error switch kept), the scene laid out for the screen size,
// the effect table and settings, bars and numbers.
void resetGraphicsBoot(Engine& e);
// At the start of every run: the scene's pictures and run switches gone, the
// effect speed normal, bars and numbers freed.
void resetGraphicsRun(Engine& e);

// bg, ld, cl, tal, lsp, lsph, csp, vsp, msp, amsp, cell, spwait, spstr,
// allsphide, allspresume, repaint and the define commands noteraseman,
// mode_saya, bgalia, humanz, underline.
std::span<const script::CommandEntry> sceneCommands();

// The background from its name as bg keeps it: "black", "white", "#rrggbb"
// or an image tag (a load restores it this way).
void setBackgroundByName(Engine& e, const std::string& name);
// A sprite-control string: "C n" hides sprite n, "P n[,c]" shows it with
// cell c; each marks the sprite's rectangle.
void runSpriteProgram(Engine& e, std::string_view program);

}  // namespace velk::graphics
