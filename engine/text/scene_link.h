#pragma once
// The text module's calls into the effects and the image loader, in one
// place.
#include <string_view>

#include "engine/graphics/scene.h"
#include "picture/surface.h"

namespace velk::text {

// Effect 1 over the rectangle: screenSurface to the window at once.
void showAtOnce(const graphics::Rect& r);
// The window effect (windoweffect) over the rectangle.
void playWindowEffect(const graphics::Rect& r);
// An image tag into the surface (with the JPEG retry); false when the
// surface stayed empty.
bool loadPicture(picture::Surface& s, std::string_view tag);

}  // namespace velk::text
