#pragma once
// The screen surfaces: the composed screen, the picture the window shows, the
// background picture and scratch for effects and tools, all at the screen
// size; and the frame that effects draw on the window.
#include <cstdint>
#include <vector>

#include "picture/surface.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// Scratch rows of the blit: the source colours (8-bit pictures go through
// their colour table) and one weight per byte.
struct BlitScratch {
    std::vector<std::uint8_t> colours;
    std::vector<std::uint8_t> weights;
};

struct Screen {
    picture::Surface screenSurface;      // the composed screen
    picture::Surface windowSurface;      // what the window shows between effects
    picture::Surface backgroundSurface;  // the background picture
    picture::Surface workSurface;        // scratch for effects and tools
    // What the window shows while an effect, a shake or blt draws on it
    // directly: the window is shown from this picture until the next showing
    // of windowSurface.
    picture::Surface windowFrame;
    bool windowFrameDrawnOn = false;  // windowFrame holds drawings that windowSurface lacks (blt)
    // windowSurface is the picture the window was given last, unchanged
    // since: a showing may then hand over only the part it changed. Whoever
    // changes windowSurface without showing it clears this.
    bool windowSurfaceShown = false;
    BlitScratch blitScratch;
};

// The four screen surfaces at the screen size, 24-bit, black.
void createScreenSurfaces(Engine& e, int width, int height);

}  // namespace velk::graphics
