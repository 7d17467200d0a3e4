// SPDX-License-Identifier: MIT
#pragma once
// The graphics module's state: the scene, the screen surfaces, the effects, the
// image settings and the screen's extras. Plain data; the module's code writes it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/surface.h"
#include "platform/encoding.h"
#include "platform/platform.h"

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

// The negative filter (`nega`): off, or the colours inverted before or after
// the monochrome filter.
inline constexpr int kNegativeOff = 0;
inline constexpr int kNegativeBeforeMonochrome = 1;
inline constexpr int kNegativeAfterMonochrome = 2;

// What a run of the scenario puts on the screen: gone at the start of every run.
struct SceneContent {
    std::string backgroundName = "black";
    std::array<StandingPicture, kStandingCount> standing;
    std::array<Sprite, kSpriteCount> sprites;

    bool allSpritesHidden = false;
    bool windowErasedByPlayer = false;

    int negative = kNegativeOff;  // as the scenario gave it; other numbers invert nothing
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

// What runEffect does for each kind number a scenario may give.
enum class EffectKind : int {
    none = 0,           // nothing is shown; the marked area stays marked
    cut = 1,            // the new picture at once
    blindsRight = 2,    // every 16th column, the stripes growing rightwards
    blindsLeft = 3,     // the same, growing leftwards
    blindsDown = 4,     // every 16th row, growing downwards
    blindsUp = 5,       // the same, growing upwards
    curtainRight = 6,   // a wave of columns sweeping to the right
    curtainLeft = 7,    // ... to the left
    curtainDown = 8,    // a wave of rows sweeping down
    curtainUp = 9,      // ... up
    crossFade = 10,     // the old picture fades into the new one
    scrollRight = 11,   // the old picture moves right, the new one follows from the left
    scrollLeft = 12,    // ... moves left, the new one from the right
    scrollDown = 13,    // ... moves down, the new one from the top
    scrollUp = 14,      // ... moves up, the new one from the bottom
    maskFade = 15,      // pixels switch in the order of a mask picture's levels
    mosaicOut = 16,     // the old picture coarsens into blocks; the new one is not shown
    mosaicIn = 17,      // the new picture comes out of coarse blocks
    softMaskFade = 18,  // like maskFade, each pixel fading over 255 levels
    hold = 90,          // the window keeps its picture for the duration; nothing is shown
};

struct EffectEntry {
    int kind = -1;  // the scenario's kind number; -1: not defined
    int durationMs = 0;
    std::string mask;  // image tag, kinds 15 and 18 only
};

inline constexpr int kEffectNumbers = 256;

// Effect speeds (seteffectspeed); other values run at normal speed.
inline constexpr int kEffectSpeedNormal = 0;
inline constexpr int kEffectSpeedHalf = 1;  // every duration halved
inline constexpr int kEffectSpeedCut = 2;   // every effect a cut

// Entries 0 and 1 are "none" and "cut"; the others are undefined.
std::array<EffectEntry, kEffectNumbers> defaultEffectTable();

struct EffectSettings {
    std::array<EffectEntry, kEffectNumbers> table = defaultEffectTable();  // effect numbers of the scenario
    int speed = kEffectSpeedNormal;                                        // seteffectspeed
    // effectblank: the pause after every effect but a cut; 30 ms keeps the
    // last frame up for about two refreshes of a 60 Hz display.
    int blankMs = 30;
    bool cutWhileSkipping = false;                                 // effectcut
    EffectEntry window{static_cast<int>(EffectKind::cut), 0, {}};  // windoweffect
};

struct EffectState {
    EffectSettings settings;  // back to its defaults at every boot
    // Set while an effect runs: a message handler that asks for another one
    // gets a plain copy instead.
    bool running = false;
    // The current effect came from a scenario argument (traced even as a cut).
    bool scenarioEffect = false;
};

inline constexpr int kMaxImagePlugins = 50;
inline constexpr std::size_t kMaxTextSpriteColours = 11;

struct ImagePlugin {
    std::string entry;  // "library|extension", lower case
    bool served = false;  // an extension the engine decodes itself
};

// Back to these defaults at every boot.
struct ImageSettings {
    picture::TransMode defaultMode = picture::TransMode::leftup;  // transmode
    bool resetInProgress = false;  // missing pictures become a black placeholder
    std::array<ImagePlugin, kMaxImagePlugins> plugins;             // spi
    int pluginCount = 0;
};

// The font of text sprites: the text window's font, or the one `spfont` set.
struct TextSpriteFont {
    std::string face;  // cp932
    int glyphWidth = 26;
    int glyphHeight = 26;
    int pitch = 26;
    bool bold = true;
    bool shadow = true;
};

struct ImageState {
    ImageSettings settings;
    // Kept across boots.
    bool jpegMode = false;     // jpegmode
    bool noLoadError = false;  // noloaderror
    // The text module keeps these in line with the text window and spfont.
    TextSpriteFont textWindowFont{platform::sj("ＭＳ ゴシック")};
    std::optional<TextSpriteFont> spriteFont;
};

inline constexpr int kBarSlots = 100;
inline constexpr int kNumberSlots = 100;

struct Bar {
    int x = -1;  // -1: the slot is free
    int y = 0;
    int width = 0;
    int height = 0;
    int value = 0;
    int maximum = 0;
    std::uint32_t color = 0;  // 0xRRGGBB
};

struct NumberDisplay {
    int x = -1;  // -1: the slot is free
    int y = 0;
    int digitWidth = 0;
    int digitHeight = 0;
    int value = 0;
    std::uint32_t color = 0;  // 0xRRGGBB
};

// Bars and numbers: freed at every boot and at the start of every run.
struct ScreenOverlays {
    std::array<Bar, kBarSlots> bars;
    std::array<NumberDisplay, kNumberSlots> numbers;
};

struct ScreenExtras {
    ScreenOverlays overlays;
    std::optional<platform::CursorImage> cursor;  // mousecursor; none: the standard arrow
    bool cursorApplied = false;
    // The picture blt copies from: the button base image (btndef loads it here).
    picture::Surface buttonBaseImage;
    std::string buttonBaseName;  // its image tag, as the save files keep it
};

}  // namespace velk::graphics
