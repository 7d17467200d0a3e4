// blt draws the button picture straight onto the window without touching
// windowSurface; ofscpy makes what the window shows the window's picture.
#include <gtest/gtest.h>

#include "engine/graphics/screen_commands.h"
#include "tests/graphics/graphics_fixture.h"

namespace velk::graphics {
namespace {

using testing::pixelOf;
using testing::Rgb;

// The picture's red and green bytes hold its own x and y, so a piece taken from the wrong place or
// at the wrong scale shows as a wrong colour. At 40x20 neither coordinate passes 255, so the casts
// lose nothing.
class WindowCopy : public testing::GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        // This is the same colour as kWindow; the two must change together.
        e.screen.windowSurface.fill(0x102030);
        e.extras.buttonBaseImage = testing::makePicture(40, 20, [](int x, int y) {
            return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 99};
        });
    }
    // Counts over the whole surface rather than stopping at the first mismatch, so a failure shows
    // how much is wrong. An empty surface gives 0.
    static int differences(const picture::Surface& s, const std::function<Rgb(int, int)>& want) {
        int n = 0;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) n += pixelOf(s, x, y) != want(x, y);
        return n;
    }
};

const Rgb kWindow{0x10, 0x20, 0x30};

TEST_F(WindowCopy, BltThenOfscpyKeepsTheDrawing) {
    run("blt 10,10,20,10,5,5\n");
    // The window shows the piece; windowSurface is untouched until ofscpy.
    EXPECT_EQ(differences(e.screen.windowSurface, [](int, int) { return kWindow; }), 0);
    const auto piece = [](int x, int y) {
        if (x >= 10 && x < 30 && y >= 10 && y < 20)
            return Rgb{static_cast<std::uint8_t>(x - 10 + 5), static_cast<std::uint8_t>(y - 10 + 5), 99};
        return kWindow;
    };
    // Window pixel (10,10) shows source (5,5) and the last one, (29,19), shows (24,14).
    EXPECT_EQ(differences(e.screen.windowFrame, piece), 0);
    run("ofscpy\n");
    EXPECT_EQ(differences(e.screen.windowSurface, piece), 0);
}

TEST_F(WindowCopy, BltStretchesTheSourceRectangle) {
    // The source is 20x10 and the target 40x20, so each source pixel covers 2x2: window pixel
    // (39,19) comes from (19,9).
    run("blt 0,0,40,20,0,0,20,10\nofscpy\n");
    EXPECT_EQ(differences(e.screen.windowSurface,
                          [](int x, int y) {
                              if (x < 40 && y < 20)
                                  return Rgb{static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2), 99};
                              return kWindow;
                          }),
              0);
}

TEST_F(WindowCopy, OfscpyWithoutDrawingAndBltWithoutPictureChangeNothing) {
    // Without a picture blt has nothing to draw, so the ofscpy after it must bring back the plain
    // fill.
    e.extras.buttonBaseImage.reset();
    run("blt 0,0,40,20,0,0\nofscpy\n");
    EXPECT_EQ(differences(e.screen.windowSurface, [](int, int) { return kWindow; }), 0);
}

}  // namespace
}  // namespace velk::graphics
