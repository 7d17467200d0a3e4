// SPDX-License-Identifier: MIT
// The scene commands and the composition, run in-process: layer order,
// background rules, dirty rectangles, positions, alpha arithmetic, cell
// animation in virtual time and the errors of the commands.
#include "engine/core/variables.h"
#include "tests/graphics/graphics_fixture.h"

namespace velk::graphics::testing {
namespace {

using picture::Surface;

class SceneTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        writePicture("red.bmp", solid(40, 40, kRed));
        writePicture("blue.bmp", solid(40, 40, kBlue));
        writePicture("green.bmp", solid(10, 10, kGreen));
        // Three cells of 4 x 4: red, green, blue.
        writePicture("cells.bmp", makePicture(12, 4, [](int x, int) { return x < 4 ? kRed : x < 8 ? kGreen : kBlue; }));
    }
    Rgb screen(int x, int y) const { return pixelOf(e.screen.screenSurface, x, y); }
    Rgb window(int x, int y) const { return pixelOf(e.screen.windowSurface, x, y); }
    // Moves the virtual clock on.
    void pass(std::uint32_t ms) { shell::sleepMs(e, ms); }
    // The cells a sprite shows at the given times after its load.
    std::vector<int> cellsOver(const std::vector<std::uint32_t>& steps, int sprite) {
        std::vector<int> seen;
        for (std::uint32_t ms : steps) {
            pass(ms);
            animateCells(e);
            seen.push_back(e.scene.run.sprites[static_cast<std::size_t>(sprite)].surface.cell);
        }
        return seen;
    }

    static constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};
};

TEST_F(SceneTest, HumanzPutsHighSpritesBehindStandingPictures) {
    // The centre picture covers 300..339 x 440..479.
    run("bg #101010,1\n"
        "lsp 128,\":c;red.bmp\",300,430\n"
        "lsp 127,\":c;green.bmp\",330,470\n"
        "ld c,\":c;blue.bmp\",1");
    EXPECT_EQ(window(305, 445), kBlue);   // sprite 128 behind
    EXPECT_EQ(window(305, 435), kRed);    // above the picture
    EXPECT_EQ(window(335, 475), kGreen);  // sprite 127 in front
    EXPECT_EQ(window(100, 100), (Rgb{16, 16, 16}));

    // Lower numbers are drawn later, in front.
    run("lsp 5,\":c;green.bmp\",0,0\nlsp 6,\":c;red.bmp\",0,0\nrepaint");
    EXPECT_EQ(window(5, 5), kGreen);
    EXPECT_EQ(window(20, 20), kRed);
}

TEST_F(SceneTest, HumanzFromTheDefineBlockAndItsRange) {
    run("humanz 10", true);
    run("bg black,1\nlsp 11,\":c;red.bmp\",300,440\nld c,\":c;blue.bmp\",1");
    EXPECT_EQ(window(305, 445), kBlue);
    expectError([&] { run("humanz 256", true); }, "エラー", "humanz指定が範囲外です。");
    expectError([&] { run("humanz -1", true); }, "エラー", "humanz指定が範囲外です。");
}

TEST_F(SceneTest, StandingPicturesSitOnTheBaseLineAtTheirCentres) {
    writePicture("wide.bmp", solid(200, 100, kBlue));
    run("ld c,\":c;wide.bmp\",1\nld l,\":c;green.bmp\",1\nld r,\":c;green.bmp\",1");
    const auto& c = e.scene.run.standing[1];
    EXPECT_EQ(std::make_pair(c.x, c.y), std::make_pair(220, 380));
    EXPECT_EQ(std::make_pair(e.scene.run.standing[0].x, e.scene.run.standing[2].x), std::make_pair(155, 475));
    EXPECT_EQ(window(220, 380), kBlue);
    EXPECT_EQ(window(419, 479), kBlue);
    EXPECT_EQ(window(219, 380), (Rgb{}));

    run("underline 300", true);
    run("ld C,\":c;wide.bmp\",1");
    EXPECT_EQ(c.y, 200);
    // cl a takes all three away and shows the result at once.
    run("cl a,1");
    for (const auto& p : e.scene.run.standing) EXPECT_TRUE(p.name.empty());
    EXPECT_EQ(window(220, 250), (Rgb{}));
    EXPECT_EQ(window(160, 475), (Rgb{}));
}

TEST_F(SceneTest, EffectZeroKeepsChangesMarkedForALaterCommand) {
    run("ld c,\":c;blue.bmp\",0");
    EXPECT_EQ(window(320, 460), (Rgb{}));
    EXPECT_FALSE(dirtyEmpty(e));
    run("cl r,1");  // nothing to remove on the right, but it shows what was marked
    EXPECT_EQ(window(320, 460), kBlue);
    EXPECT_TRUE(dirtyEmpty(e));
    // An effect given as kind and duration shows at once too (for now).
    run("ld l,\":c;red.bmp\",10,500");
    EXPECT_EQ(window(150, 460), kRed);
}

TEST_F(SceneTest, TranslucencyOfStandingPicturesAndSprites) {
    run("bg #204060,1\nld c,\":c;blue.bmp\",1\ntal c,128,1");
    EXPECT_EQ(window(320, 460), (Rgb{blend(0, 0x20, 128), blend(0, 0x40, 128), blend(255, 0x60, 128)}));
    run("tal c,999,1");
    EXPECT_EQ(e.scene.run.standing[1].surface.alpha, 255);
    // Loading another tag makes it opaque again.
    run("ld c,\":c;red.bmp\",1");
    EXPECT_EQ(e.scene.run.standing[1].surface.alpha, -1);

    // msp: -1 counts as 255; the sum is clamped.
    run("lsp 3,\":c;green.bmp\",0,0\nmsp 3,0,0,-300");
    EXPECT_EQ(e.scene.run.sprites[3].surface.alpha, 0);
    run("msp 3,0,0,100\nmsp 3,0,0,50");
    EXPECT_EQ(e.scene.run.sprites[3].surface.alpha, 150);
    run("amsp 3,7,8,300");
    EXPECT_EQ(e.scene.run.sprites[3].surface.alpha, 255);
    EXPECT_EQ(std::make_pair(e.scene.run.sprites[3].x, e.scene.run.sprites[3].y), std::make_pair(7, 8));
    run("msp 3,-10,2");
    EXPECT_EQ(std::make_pair(e.scene.run.sprites[3].x, e.scene.run.sprites[3].y), std::make_pair(-3, 10));

    // The same tag again keeps the picture and its alpha; a fifth argument sets it.
    run("lsp 4,\":c;red.bmp\",0,0,90\nlsp 4,\":c;red.bmp\",1,1");
    EXPECT_EQ(e.scene.run.sprites[4].surface.alpha, 90);
    run("lsp 4,\":c;red.bmp\",1,1,20");
    EXPECT_EQ(e.scene.run.sprites[4].surface.alpha, 20);
    run("lsp 4,\":c;blue.bmp\",1,1");
    EXPECT_EQ(e.scene.run.sprites[4].surface.alpha, -1);
}

TEST_F(SceneTest, BackgroundKindsAndNames) {
    run("ld c,\":c;blue.bmp\",1\nbg #0a0b0c,1");
    EXPECT_EQ(e.scene.run.backgroundName, "#0a0b0c");
    EXPECT_EQ(window(320, 460), (Rgb{10, 11, 12}));  // standing pictures removed
    EXPECT_TRUE(e.scene.run.standing[1].name.empty());
    run("bg white,1");
    EXPECT_EQ(window(0, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(e.scene.run.backgroundName, "white");
    // A smaller picture is centred on black, and not found again by its name.
    run("bg \":c;red.bmp\",1");
    EXPECT_EQ(e.scene.run.backgroundName, ":c;red.bmp");
    EXPECT_EQ(window(300, 220), kRed);
    EXPECT_EQ(window(339, 259), kRed);
    EXPECT_EQ(window(299, 220), (Rgb{}));
    EXPECT_TRUE(e.screen.backgroundSurface.name.empty());
    // A screen-sized picture keeps its name; a string variable names a picture too.
    writePicture("full.bmp", solid(640, 480, kGreen));
    script::strVar(e, 5) = "full.bmp";
    run("bg $5,1");
    EXPECT_EQ(e.screen.backgroundSurface.name, "full.bmp");
    EXPECT_EQ(window(639, 479), kGreen);
    run("bg black,1");
    EXPECT_EQ(window(639, 479), (Rgb{}));
}

TEST_F(SceneTest, BackgroundAliasShowsItsTopLeftPartAtItsPlace) {
    run("bgalia 100,50,320,240", true);
    writePicture("grad.bmp", makePicture(640, 480, [](int x, int y) {
                     return Rgb{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 1};
                 }));
    run("bg \"grad.bmp\",1");
    EXPECT_EQ(window(100, 50), (Rgb{0, 0, 1}));
    EXPECT_EQ(window(419, 289), (Rgb{319 & 0xFF, 239, 1}));
    EXPECT_EQ(window(420, 100), (Rgb{}));
    EXPECT_EQ(window(99, 100), (Rgb{}));
    EXPECT_EQ(window(200, 290), (Rgb{}));
    // A colour fills the alias size.
    run("bg #ffffff,1");
    EXPECT_EQ(std::make_pair(e.screen.backgroundSurface.width, e.screen.backgroundSurface.height), std::make_pair(320, 240));
    EXPECT_EQ(window(419, 289), (Rgb{255, 255, 255}));
    EXPECT_EQ(window(420, 289), (Rgb{}));
}

TEST_F(SceneTest, BackgroundShowsUnderEverythingThatLetsItThrough) {
    // A full-screen opaque sprite hides the background; translucent or
    // hidden ones do not.
    writePicture("full.bmp", solid(640, 480, kGreen));
    run("bg #808080,1\nlsp 0,\":c;full.bmp\",0,0,255\nrepaint");
    EXPECT_EQ(window(10, 10), kGreen);
    const std::string setups[] = {"amsp 0,0,0,254", "allsphide", "vsp 0,0", "amsp 0,1,0,255"};
    for (const std::string& setup : setups) {
        run("amsp 0,0,0,255\nvsp 0,1\nallspresume");
        e.screen.screenSurface.fill(0x123456);  // stale pixels must not survive
        run(setup + "\nrepaint");
        const Rgb p = window(0, 0);
        EXPECT_NE(p, (Rgb{0x12, 0x34, 0x56})) << setup;
        const Rgb want = setup == "amsp 0,0,0,254"
                             ? Rgb{blend(0, 128, 254), blend(255, 128, 254), blend(0, 128, 254)}
                             : Rgb{128, 128, 128};
        EXPECT_EQ(p, want) << setup;
    }
    // A standing picture at 128 lets it through as well.
    run("allspresume\ncsp -1\nld c,\":c;full.bmp\",1\ntal c,128,1");
    EXPECT_EQ(window(0, 0), (Rgb{blend(0, 128, 128), blend(255, 128, 128), blend(0, 128, 128)}));
}

TEST_F(SceneTest, AllSpritesHiddenAndKeepingStandingPictures) {
    run("bg black,1\nlsp 1,\":c;green.bmp\",0,0\nld c,\":c;blue.bmp\",1\nallsphide\nrepaint");
    EXPECT_EQ(window(5, 5), (Rgb{}));
    EXPECT_EQ(window(320, 460), (Rgb{}));
    run("allspresume\nrepaint");
    EXPECT_EQ(window(5, 5), kGreen);
    run("noteraseman", true);
    run("allsphide\nrepaint");
    EXPECT_EQ(window(5, 5), (Rgb{}));
    EXPECT_EQ(window(320, 460), kBlue);
}

TEST_F(SceneTest, SayaModeHidesLowSpritesOnlyWhileThePlayerErasedTheWindow) {
    run("mode_saya", true);
    run("lsp 9,\":c;green.bmp\",0,0\nlsp 10,\":c;red.bmp\",100,0\nrepaint");
    EXPECT_EQ(window(5, 5), kGreen);
    e.scene.run.windowErasedByPlayer = true;
    run("repaint");
    EXPECT_EQ(window(5, 5), (Rgb{}));
    EXPECT_EQ(window(105, 5), kRed);
}

TEST_F(SceneTest, PartialRefreshDrawsOnlyItsArea) {
    run("lsp 0,\":c;red.bmp\",10,10");
    e.screen.screenSurface.fill(0x0000FF);
    // The area reaches one pixel past the rectangle's right and bottom.
    refreshScreen(e, Rect{40, 40, 54, 54});
    EXPECT_EQ(screen(40, 40), kRed);
    EXPECT_EQ(screen(49, 49), kRed);
    EXPECT_EQ(screen(55, 55), (Rgb{}));  // background inside the area
    EXPECT_EQ(screen(39, 45), kBlue);    // outside: untouched
    EXPECT_EQ(screen(56, 45), kBlue);
    EXPECT_EQ(screen(45, 56), kBlue);
    // Rectangles off the screen are cut to it.
    refreshScreen(e, Rect{-50, -50, 5, 5});
    EXPECT_EQ(screen(0, 0), (Rgb{}));
    EXPECT_EQ(screen(7, 7), kBlue);
    refreshScreen(e, Rect{700, 500, 900, 900});
}

TEST_F(SceneTest, DirtyRectangleGrowsAndIsClamped) {
    EXPECT_TRUE(dirtyEmpty(e));
    addDirtyRect(e, 10, 20, 30, 40);
    EXPECT_EQ(e.scene.run.dirty, (Rect{10, 20, 30, 40}));
    addDirtyRect(e, 5, 25, 20, 100);
    EXPECT_EQ(e.scene.run.dirty, (Rect{5, 20, 30, 100}));
    addDirtyRect(e, -7, -9, 1000, 2000);
    EXPECT_EQ(e.scene.run.dirty, (Rect{0, 0, 639, 479}));

    // What the commands mark: x, y to x + cell width + 1, y + height + 1.
    e.scene.run.dirty = Rect{};
    run("lsp 2,\":c/3,100,0;cells.bmp\",100,200");
    EXPECT_EQ(e.scene.run.dirty, (Rect{100, 200, 105, 205}));
    run("msp 2,10,0");
    EXPECT_EQ(e.scene.run.dirty, (Rect{100, 200, 115, 205}));
    // Hidden sprites mark nothing; csp of a visible one marks it.
    e.scene.run.dirty = Rect{};
    run("lsph 7,\":c;red.bmp\",50,60\ncell 7,1");
    EXPECT_TRUE(dirtyEmpty(e));
    run("csp 2");
    EXPECT_EQ(e.scene.run.dirty, (Rect{110, 200, 115, 205}));
    run("allsphide");
    EXPECT_EQ(e.scene.run.dirty, (Rect{0, 0, 639, 479}));
}

TEST_F(SceneTest, SpriteCommandsOnUndefinedOrForeignNumbers) {
    expectError([&] { run("vsp 5,1"); }, "エラー", "定義されていないスプライト5を使おうとしました。");
    expectError([&] { run("msp 6,1,1"); }, "エラー", "定義されていないスプライト6を使おうとしました。");
    expectError([&] { run("amsp 300,1,1"); }, "エラー", "定義されていないスプライト300を使おうとしました。");
    // Numbers outside 0-255 are read and ignored by the others.
    run("lsp 256,\":c;red.bmp\",0,0\nlsp -1,\":c;red.bmp\",0,0\ncsp 999\ncell 300,1\nspwait 400\nspstr \"C300P999,1\"");
    for (const Sprite& sp : e.scene.run.sprites) EXPECT_TRUE(sp.name.empty());
    EXPECT_EQ(rest(), "");
    // Commands of the define block and of the run are kept apart.
    expectError([&] { run("lsp 1,\"red.bmp\",0,0", true); }, "構文エラー", "不正な命令\"lsp\"です。");
    expectError([&] { run("humanz 3"); }, "構文エラー", "不正な命令\"humanz\"です。");
}

TEST_F(SceneTest, SpriteStringsHideAndShowWithCells) {
    run("lsp 1,\":c/3,100,3;cells.bmp\",0,0\nlsph 2,\":c/3,100,3;cells.bmp\",10,0\nspstr \"C1P2,2\"");
    EXPECT_FALSE(e.scene.run.sprites[1].visible);
    EXPECT_TRUE(e.scene.run.sprites[2].visible);
    EXPECT_EQ(e.scene.run.sprites[2].surface.cell, 2);
    run("spstr \"p1\"\nrepaint");
    EXPECT_EQ(e.scene.run.sprites[1].surface.cell, 0);
    EXPECT_EQ(window(1, 1), kRed);
    EXPECT_EQ(window(11, 1), kBlue);
    expectError([&] { run("spstr \"P1 C2\""); }, "エラー", "拡張ボタン指定が間違っています。");
    expectError([&] { run("spstr \"P1234567890123456789\""); }, "構文エラー", "数字が長すぎます。:1234567890123456789");
    // A cell beyond the count is kept; the picture is then not drawn.
    run("cell 1,7\nrepaint");
    EXPECT_EQ(e.scene.run.sprites[1].surface.cell, 7);
    EXPECT_EQ(window(1, 1), (Rgb{}));
}

TEST_F(SceneTest, CellAnimationModesInVirtualTime) {
    struct Case {
        const char* tag;
        std::vector<int> cells;
    };
    // Checked 50 ms after the load, then every 110 ms: a cell is due once
    // more than its time has passed since the last change.
    const Case cases[] = {
        {":c/3,100,0;cells.bmp", {0, 1, 2, 0, 1, 2, 0}},
        {":c/3,100,1;cells.bmp", {0, 1, 2, 2, 2, 2, 2}},
        {":c/3,100,2;cells.bmp", {0, 1, 2, 1, 0, 1, 2}},
        {":c/3,100,3;cells.bmp", {0, 0, 0, 0, 0, 0, 0}},
        {":c/3,<100,300,100>,0;cells.bmp", {0, 1, 1, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        run(std::string("lsp 0,\"") + c.tag + "\",0,0");
        const std::vector<int> seen = cellsOver({50, 110, 110, 110, 110, 110, 110}, 0);
        EXPECT_EQ(seen, c.cells) << c.tag;
        run("csp 0");
    }
    // Each change is shown at once; a hidden sprite does not move.
    run("lsp 0,\":c/3,100,0;cells.bmp\",0,0");
    pass(150);
    animateCells(e);
    EXPECT_EQ(window(1, 1), kGreen);
    run("vsp 0,0");
    pass(300);
    animateCells(e);
    EXPECT_EQ(e.scene.run.sprites[0].surface.cell, 1);
    // `cell` restarts the time of the cell it sets.
    run("vsp 0,1\ncell 0,2");
    pass(90);
    animateCells(e);
    EXPECT_EQ(e.scene.run.sprites[0].surface.cell, 2);
    pass(20);
    animateCells(e);
    EXPECT_EQ(e.scene.run.sprites[0].surface.cell, 0);
}

TEST_F(SceneTest, TheTimeToTheNextCellIsWhenACellChanges) {
    struct Case {
        const char* what;
        const char* commands;
        std::uint32_t after;  // ms passed since the commands
        std::uint32_t left;   // what msUntilNextCell says then
    };
    // A cell changes once more than its time (100 ms, or its entry in the
    // list) has passed: 101 ms after its last change.
    const Case cases[] = {
        {"a fresh loop", "lsp 0,\":c/3,100,0;cells.bmp\",0,0", 0, 101},
        {"some time later", "lsp 0,\":c/3,100,0;cells.bmp\",0,0", 40, 61},
        {"a time list", "lsp 0,\":c/3,<30,300,100>,0;cells.bmp\",0,0", 10, 21},
        {"the nearer of two", "lsp 0,\":c/3,100,0;cells.bmp\",0,0\nld l,\":c/3,50,0;cells.bmp\",1", 0, 51},
        {"a hidden sprite beside a picture", "lsp 0,\":c/3,10,0;cells.bmp\",0,0\nvsp 0,0\nld l,\":c/3,50,0;cells.bmp\",1",
         0, 51},
    };
    for (const Case& c : cases) {
        run(c.commands);
        pass(c.after);
        EXPECT_EQ(msUntilNextCell(e), c.left) << c.what;
        // Nothing changes a millisecond before, something then.
        pass(c.left - 1);
        const int spriteCell = e.scene.run.sprites[0].surface.cell;
        const int pictureCell = e.scene.run.standing[0].surface.cell;
        animateCells(e);
        EXPECT_EQ(e.scene.run.sprites[0].surface.cell, spriteCell) << c.what;
        EXPECT_EQ(e.scene.run.standing[0].surface.cell, pictureCell) << c.what;
        pass(1);
        animateCells(e);
        EXPECT_TRUE(e.scene.run.sprites[0].surface.cell != spriteCell ||
                    e.scene.run.standing[0].surface.cell != pictureCell)
            << c.what;
        run("csp 0\ncl l,1");
    }
    // Nothing animates: no limit; nor while animations are paused.
    EXPECT_EQ(msUntilNextCell(e), UINT32_MAX);
    run("lsp 0,\":c/3,100,0;cells.bmp\",0,0");
    {
        AnimationPause pause(e);
        EXPECT_EQ(msUntilNextCell(e), UINT32_MAX);
    }
    EXPECT_EQ(msUntilNextCell(e), 101u);
}

TEST_F(SceneTest, StandingPicturesAnimateToo) {
    run("ld l,\":c/3,100,0;cells.bmp\",1");
    pass(150);
    animateCells(e);
    EXPECT_EQ(e.scene.run.standing[0].surface.cell, 1);
    EXPECT_EQ(window(e.scene.run.standing[0].x + 1, 477), kGreen);
}

TEST_F(SceneTest, SpwaitEndsAfterAPassOfTheAnimation) {
    struct Case {
        const char* setup;
        std::uint32_t minMs, maxMs;
    };
    // From the load: cells change at 101 and 202 ms; mode 0 then holds the
    // last cell for one more cell time, mode 1 waits one more cell time,
    // mode 2 comes back to cell 0 at 404 and holds it.
    const Case cases[] = {
        {"lsp 0,\":c/3,100,0;cells.bmp\",0,0", 290, 320},
        {"lsp 0,\":c/3,100,1;cells.bmp\",0,0", 290, 320},
        {"lsp 0,\":c/3,100,2;cells.bmp\",0,0", 490, 520},
        // Never-ending passes end at once.
        {"lsp 0,\":c/3,100,3;cells.bmp\",0,0", 0, 0},
        {"lsph 0,\":c/3,100,0;cells.bmp\",0,0", 0, 0},
        {"lsp 0,\":c;cells.bmp\",0,0", 0, 0},
        {"csp 0", 0, 0},
    };
    for (const Case& c : cases) {
        run(c.setup);
        const std::uint32_t start = shell::ticks(e);
        run("spwait 0");
        const std::uint32_t took = shell::ticks(e) - start;
        EXPECT_GE(took, c.minMs) << c.setup;
        EXPECT_LE(took, c.maxMs) << c.setup;
        run("csp -1");
    }
    // After the hold of mode 0 the next change is due at once.
    run("lsp 0,\":c/3,100,0;cells.bmp\",0,0\nspwait 0");
    EXPECT_EQ(e.scene.run.sprites[0].surface.cellTime, 100);
    animateCells(e);
    EXPECT_EQ(e.scene.run.sprites[0].surface.cell, 0);
}

// The define block's settings and a run's pictures, switches, bars and
// numbers, for the resets below.
class GraphicsResetTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        run("humanz 20\nbgalia 0,0,10,10\nnoteraseman\nmode_saya\nunderline 300\n"
            "effect 5,10,400\neffectblank 7\nwindoweffect 4,200\ntransmode copy\njpegmode\nspi \"x.spi|png\"",
            true);
        run("lsp 1,\":c;red.bmp\",0,0\nld c,\":c;blue.bmp\",1\nbg #010203,0\nallsphide\nnega 1\nmonocro #102030\n"
            "bar 0,5,0,0,10,10,10,#ffffff\nprnum 0,7,0,20,10,10,#ffffff\nseteffectspeed 2");
    }
};

TEST_F(GraphicsResetTest, RunResetClearsWhatTheRunMadeAndKeepsTheSettings) {
    resetGraphicsRun(e);
    const SceneContent& shown = e.scene.run;
    EXPECT_EQ(shown.backgroundName, "black");
    EXPECT_TRUE(shown.sprites[1].name.empty());
    EXPECT_TRUE(shown.sprites[1].surface.empty());
    EXPECT_TRUE(shown.standing[1].name.empty());
    EXPECT_FALSE(shown.allSpritesHidden);
    EXPECT_EQ(shown.negative, 0);
    EXPECT_FALSE(shown.monochrome);
    EXPECT_TRUE(dirtyEmpty(e));
    EXPECT_EQ(e.extras.overlays.bars[0].x, -1);
    EXPECT_EQ(e.extras.overlays.numbers[0].x, -1);
    EXPECT_EQ(e.effects.settings.speed, kEffectSpeedNormal);

    const SceneSettings& kept = e.scene.settings;
    EXPECT_EQ(kept.humanz, 20);
    EXPECT_EQ(kept.aliasX, 0);
    EXPECT_TRUE(kept.keepStanding);
    EXPECT_TRUE(kept.sayaMode);
    EXPECT_EQ(kept.baseLine, 300);
    EXPECT_EQ(e.effects.settings.table[5].kind, 10);
    EXPECT_EQ(e.effects.settings.blankMs, 7);
    EXPECT_EQ(e.effects.settings.window.kind, 4);
    EXPECT_EQ(e.images.settings.defaultMode, picture::TransMode::copy);
    EXPECT_EQ(e.images.settings.pluginCount, 1);
}

TEST_F(GraphicsResetTest, BootResetBringsTheDefaultsBackButKeepsJpegMode) {
    shell::setScreenSize(e, 800, 600);
    resetGraphicsBoot(e);
    EXPECT_EQ(e.scene.run.backgroundName, "black");
    EXPECT_TRUE(e.scene.run.sprites[1].name.empty());
    EXPECT_EQ(e.extras.overlays.bars[0].x, -1);

    const SceneSettings& s = e.scene.settings;
    EXPECT_EQ(s.humanz, 127);
    EXPECT_EQ(s.aliasX, -1);
    EXPECT_FALSE(s.keepStanding);
    EXPECT_FALSE(s.sayaMode);
    // Laid out for the screen size of the boot.
    EXPECT_EQ(s.centreX, (std::array<int, kStandingCount>{200, 400, 600}));
    EXPECT_EQ(s.baseLine, 600);

    const EffectSettings& fx = e.effects.settings;
    EXPECT_EQ(fx.table[0].kind, static_cast<int>(EffectKind::none));
    EXPECT_EQ(fx.table[1].kind, static_cast<int>(EffectKind::cut));
    EXPECT_EQ(fx.table[5].kind, -1);
    EXPECT_EQ(fx.speed, kEffectSpeedNormal);
    EXPECT_EQ(fx.blankMs, 30);
    EXPECT_EQ(fx.window.kind, static_cast<int>(EffectKind::cut));

    EXPECT_EQ(e.images.settings.defaultMode, picture::TransMode::leftup);
    EXPECT_EQ(e.images.settings.pluginCount, 0);
    EXPECT_TRUE(e.images.jpegMode);
}

}  // namespace
}  // namespace velk::graphics::testing
