#pragma once
// The graphics module's entry points for the rest of the engine.
#include <span>
#include <string_view>

#include "engine/graphics/effect_hook.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/scene.h"
#include "engine/script/dispatcher.h"

namespace velk::graphics {

// bg, ld, cl, tal, lsp, lsph, csp, vsp, msp, amsp, cell, spwait, spstr,
// allsphide, allspresume, repaint and the define commands noteraseman,
// mode_saya, bgalia, humanz, underline.
std::span<const script::CommandEntry> sceneCommands();

// A sprite-control string: "C n" hides sprite n, "P n[,c]" shows it with
// cell c; each marks the sprite's rectangle.
void runSpriteProgram(std::string_view program);

}  // namespace velk::graphics
