// SPDX-License-Identifier: MIT
#pragma once
// The author's view and notice, drawn with Dear ImGui in the menu bar's
// frames, over the picture and never into it.
#include <string>

#include "platform/platform.h"

namespace velk::platform::sdlauthor {

// Draws `view` in the frame being built, over the picture's place in the
// window (window pixels): the panel in its top left corner, the notice
// along its foot. Neither takes the pointer or the keyboard.
void draw(const AuthorView& view, int pictureX, int pictureY, int pictureWidth, int pictureHeight);

// The texts the view draws, for the font's glyphs.
std::string textsOf(const AuthorView& view);

}  // namespace velk::platform::sdlauthor
