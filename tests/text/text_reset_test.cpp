// SPDX-License-Identifier: MIT
// What the text module's settings outlive: a run of the scenario (the
// restart) keeps what the define block and the player set; a boot cycle
// keeps only the player's auto-mode delay.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/core/engine.h"
#include "tests/support/engine_fixture.h"
#include "engine/app/run_loop.h"

namespace velk::text {
namespace {

using velk::testing::cp932;

// Runs setting commands on a live engine, resets it and compares what is left with a table of
// expectations. A row pairs a command with a predicate on the engine state, so one list serves
// three passes: right after the command, after shell::resetRun and after shell::resetBoot. The
// rows share the fixture's engine, and the boot reset works on what the run reset left behind. Two
// further tests check the window's size, the places that hold a font face, the sprite font, and
// the skip and auto flags.
struct ResetCase {
    const char* script;
    // Goes to run() with the script: rows for the define block, such as linkcolor, set it, while
    // textspeed leaves it false.
    bool defineMode;
    bool (*set)(const Engine& e);  // the command's effect is there
    bool keptByRun;
    // True for automode_time alone. A row with keptByRun false has false here too, since the boot
    // reset comes second and must not bring the value back.
    bool keptByBoot;
};

class TextResetTest : public velk::testing::EngineFixture {};

TEST_F(TextResetTest, SettingsOutliveRunsAndBootsAsTheyShould) {
    // Values must differ from what a reset gives, or a row cannot tell kept from restored. A
    // derived value is checked in its final form: menusetwindow's 12 and 2 add up to pitchY 14.
    // "autoclick 300" has two rows because its delay outlives a run while input.autoClick does
    // not.
    const ResetCase cases[] = {
        {"automode_time 500", true, [](const Engine& x) { return x.text.waits.autoModeDelay == 500; }, true, true},
        {"automode", true, [](const Engine& x) { return x.text.waits.autoModeOffered; }, true, false},
        {"clickstr \"。」\",2", true,
         [](const Engine& x) { return x.text.window.clickstr == cp932("。」") && x.text.window.clickstrMargin == 2; },
         true, false},
        {"defaultspeed 60,30,15", true,
         [](const Engine& x) { return x.text.window.menuSpeeds == std::array<int, 3>{60, 30, 15}; }, true, false},
        {"linkcolor 1,2,3", true,
         [](const Engine& x) { return x.text.window.linkColor == std::array<std::uint8_t, 3>{1, 2, 3}; }, true, false},
        {"windowback", true, [](const Engine& x) { return x.text.window.windowBehind; }, true, false},
        {"linepage", true, [](const Engine& x) { return x.text.window.linePage; }, true, false},
        {"defaultfont \"ＭＳ 明朝\"", true,
         [](const Engine& x) { return x.text.window.defaultFace == cp932("ＭＳ 明朝"); }, true, false},
        {"textgosub *tg", true, [](const Engine& x) { return x.text.waits.textGosubLabel == "tg"; }, true, false},
        {"clickvoice \"a.wav\",\"b.wav\"", true,
         [](const Engine& x) { return x.text.waits.clickSound == "a.wav" && x.text.waits.pageSound == "b.wav"; }, true,
         false},
        {"selectcolor #102030,#405060", true,
         [](const Engine& x) { return x.text.choiceSettings.textOn == 0x102030u; }, true, false},
        {"menusetwindow 10,12,2,2,1,1", true,
         [](const Engine& x) { return x.text.choiceSettings.menuWindow.pitchY == 14; }, true, false},
        {"kidokuskip", true, [](const Engine& x) { return x.text.kidoku.present; }, true, false},
        {"textspeed 5", false, [](const Engine& x) { return x.text.window.speed == 5; }, false, false},
        {"locate 3,2", false, [](const Engine& x) { return x.text.window.column == 3 && x.text.window.row == 2; },
         false, false},
        {"erasetextwindow 0", false, [](const Engine& x) { return x.text.window.eraseMode == 0; }, false, false},
        {"textmode 0", false, [](const Engine& x) { return x.text.window.textMode == 0; }, false, false},
        {"setfont \"ＭＳ 明朝\"", false,
         [](const Engine& x) { return x.text.window.currentFace == cp932("ＭＳ 明朝"); }, true, false},
        {"rmode 0", false, [](const Engine& x) { return !x.text.waits.rightClickAllowed; }, false, false},
        {"timertrap *tt,100000", false, [](const Engine& x) { return x.text.waits.timerTrapLabel == "tt"; }, false,
         false},
        {"trap *tr", false, [](const Engine& x) { return x.text.waits.clickTrapLabel == "tr"; }, false, false},
        {"trap stop", false, [](const Engine& x) { return x.text.waits.clickTrapState == TrapState::Stopped; }, true,
         false},
        {"autoclick 300", false, [](const Engine& x) { return x.text.waits.autoClickDelay == 300; }, true, false},
        {"autoclick 300", false, [](const Engine& x) { return x.input.autoClick; }, false, false},
    };
    for (const ResetCase& c : cases) {
        run(c.script, c.defineMode);
        // Checked before any reset, so a false later on means that the reset dropped the setting,
        // not that the command failed to set it.
        EXPECT_TRUE(c.set(e)) << c.script;
    }
    shell::resetRun(e);
    // Comparing the two booleans catches both mistakes: a setting lost that should stay and one
    // kept that should go.
    for (const ResetCase& c : cases) EXPECT_EQ(c.set(e), c.keptByRun) << "after a run reset: " << c.script;
    shell::resetBoot(e);
    for (const ResetCase& c : cases) EXPECT_EQ(c.set(e), c.keptByBoot) << "after a boot: " << c.script;
}

TEST_F(TextResetTest, ARunTakesTheScreenSizeTheChosenFaceAndStopsSkipping) {
    run("setfont \"ＭＳ 明朝\"");
    // Changed before the reset, because resetRun is what carries the new size into the window's x2
    // and y2.
    shell::setScreenSize(e, 800, 600);
    e.input.skipMode = e.input.autoMode = true;
    shell::resetRun(e);
    EXPECT_EQ(e.text.window.x2, 800);
    EXPECT_EQ(e.text.window.y2, 600);
    // The face is held by the text window and again by the images' font, and the two must agree
    // after the reset.
    EXPECT_EQ(e.text.window.faceInUse, cp932("ＭＳ 明朝"));
    EXPECT_EQ(e.images.textWindowFont.face, cp932("ＭＳ 明朝"));
    EXPECT_FALSE(e.input.skipMode);
    EXPECT_FALSE(e.input.autoMode);
}

TEST_F(TextResetTest, ABootBringsBackTheDefaultFaceAndDropsTheSpriteFont) {
    run("spfont \"ＭＳ 明朝\",10,10,0,0,0,0", true);
    run("setfont \"ＭＳ 明朝\"");
    shell::resetRun(e);
    // The sprite font has to survive the run reset first; otherwise its absence at the end would
    // say nothing about the boot.
    ASSERT_TRUE(e.images.spriteFont.has_value());
    shell::resetBoot(e);
    const std::string gothic = cp932("ＭＳ ゴシック");
    EXPECT_EQ(e.text.window.defaultFace, gothic);
    EXPECT_EQ(e.text.window.currentFace, gothic);
    EXPECT_EQ(e.text.window.faceInUse, gothic);
    EXPECT_EQ(e.images.textWindowFont.face, gothic);
    EXPECT_FALSE(e.images.spriteFont.has_value());
}

}  // namespace
}  // namespace velk::text
