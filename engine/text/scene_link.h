// SPDX-License-Identifier: MIT
#pragma once
// The text module's calls into the effects and the image loader, in one
// place.
#include <string_view>

#include "engine/graphics/scene.h"
#include "picture/surface.h"

namespace velk {
struct Engine;
}

namespace velk::text {

// A plain cut over the rectangle: screenSurface to the window at once.
void showAtOnce(Engine& e, const graphics::Rect& r);
// The window effect (windoweffect) over the rectangle.
void playWindowEffect(Engine& e, const graphics::Rect& r);
// An image tag into the surface (with the JPEG retry); false when the
// surface stayed empty.
bool loadPicture(Engine& e, picture::Surface& s, std::string_view tag);

}  // namespace velk::text
