// SPDX-License-Identifier: MIT
#include "engine/graphics/screen.h"

#include "engine/core/engine.h"

namespace velk::graphics {

// Gives all four surfaces one size, so whole pictures can be copied between them; windowFrame is
// not sized here.
void createScreenSurfaces(Engine& e, int width, int height) {
    Screen& s = e.screen;
    for (picture::Surface* p : {&s.screenSurface, &s.windowSurface, &s.backgroundSurface, &s.workSurface})
        p->create(width, height);
    s.windowSurfaceShown = false;
}

}  // namespace velk::graphics
