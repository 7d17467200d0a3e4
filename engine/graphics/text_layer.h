// SPDX-License-Identifier: MIT
#pragma once
// The text window's layer of the composition. The text window owns it
// (engine/text); refreshScreen calls it twice per recomposition and the text
// window draws itself in the pass its window-behind setting picks, only while
// it is in the composition.
#include "engine/graphics/scene.h"

namespace velk {
struct Engine;
}

namespace velk::text {

enum class TextLayerPass {
    BehindFrontSprites,  // between the standing pictures and the front sprites
    OnTop,               // after everything else
};

// Draws the window background and its text into `area` of screenSurface.
void composeTextWindow(Engine& e, const graphics::Rect& area, TextLayerPass pass);

}  // namespace velk::text
