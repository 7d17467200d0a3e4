#pragma once
// The scene behind the screen picture: background, three standing pictures,
// 256 sprites and the switches that change what a recomposition draws. A
// command changes the scene and marks the rectangle it touched; refreshScreen
// recomposes marked areas of screenSurface from the whole scene.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "picture/surface.h"

namespace velk {
struct Engine;
}

namespace velk::graphics {

// Left, top, right, bottom; right and bottom inclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct StandingPicture {
    std::string name;  // empty: the slot is free
    picture::Surface surface;
    int x = 0;
    int y = 0;
};

struct Sprite {
    std::string name;  // empty: the slot is free
    bool visible = false;
    int x = 0;
    int y = 0;
    picture::Surface surface;
};

inline constexpr int kSpriteCount = 256;
inline constexpr int kStandingCount = 3;  // left, centre, right

using picture::AnimationMode;

// The cell time of pictures whose cells move only by command: 0xFFFFFF ms,
// about 4.7 hours, never runs out in a session.
inline constexpr int kStillCellTime = 0xFFFFFF;

// The layout and the define block's switches: back to their defaults at every
// boot, kept from one run of the scenario to the next.
struct SceneSettings {
    // Centres of the three slots and the base line; layoutScene sets them
    // from the screen size.
    std::array<int, kStandingCount> centreX{160, 320, 480};
    int baseLine = 480;
    int humanz = 127;  // sprites above it are drawn behind the standing pictures

    // Background alias (bgalia): x -1 is off.
    int aliasX = -1;
    int aliasY = 0;
    int aliasWidth = 0;
    int aliasHeight = 0;

    bool keepStanding = false;  // noteraseman
    bool sayaMode = false;      // mode_saya
};

// What a run of the scenario puts on the screen: gone at the start of every run.
struct SceneContent {
    std::string backgroundName = "black";
    std::array<StandingPicture, kStandingCount> standing;
    std::array<Sprite, kSpriteCount> sprites;

    bool allSpritesHidden = false;
    bool windowErasedByPlayer = false;

    int negative = 0;  // 0 off, 1 before the monochrome filter, 2 after it
    bool monochrome = false;
    std::uint32_t monochromeColor = 0;  // 0xRRGGBB, set together with `monochrome`

    Rect dirty;  // all four 0: nothing marked
};

struct Scene {
    SceneSettings settings;
    SceneContent run;
    // Live AnimationPause objects; the animation runs while it is 0.
    int animationPauses = 0;
};

// After the screen size is known: centres of the three slots and the base line.
void layoutScene(Engine& e);

bool dirtyEmpty(const Engine& e);
void addDirtyRect(Engine& e, int left, int top, int right, int bottom);
// The rectangle a picture at (x, y) covers, as it is marked dirty.
void markSurface(Engine& e, const picture::Surface& s, int x, int y);
void markWholeScreen(Engine& e);

// Draws the current cell of `src` at (x, y) into the 24-bit `dst`, with its
// transparency mode and alpha, inside `clip` (inclusive; none: all of dst,
// always within the screen size).
void blitSurface(Engine& e, const picture::Surface& src, picture::Surface& dst, const std::optional<Rect>& clip, int x,
                 int y);

// Recomposes the area of screenSurface (none: the whole screen). The window is
// not touched.
void refreshScreen(Engine& e, const std::optional<Rect>& area = std::nullopt);

// One step of the cell animation of sprites and standing pictures; shows what
// changed at once. Waits call it between messages.
void animateCells(Engine& e);
// Milliseconds until animateCells next has a cell to change (0: now);
// UINT32_MAX when nothing animates.
std::uint32_t msUntilNextCell(Engine& e);

// While an effect runs, the animation holds still: an effect pumps messages,
// and a nested recomposition would show half of its picture.
class AnimationPause {
public:
    explicit AnimationPause(Engine& e);
    ~AnimationPause();
    AnimationPause(const AnimationPause&) = delete;
    AnimationPause& operator=(const AnimationPause&) = delete;

private:
    Engine& e_;
};

// The blend of one row of bytes: out = T(src, w) + T(dst, 255 - w), w the
// weight of each byte. Shared by every drawing mode; exposed for the tests
// that hold it against the table.
void blendBytes(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* weights, std::size_t n);
void blendBytesScalar(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* weights, std::size_t n);

}  // namespace velk::graphics
