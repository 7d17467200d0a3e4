// SPDX-License-Identifier: MIT
// The engine program in a real window on the virtual display: the player's
// clicks, keys and menu reach its window procedure, and the window shows its
// picture.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include "platform/encoding.h"
#include "tests/window/engine_window_fixture.h"

namespace velk::windowtest {
namespace {

TEST_F(EngineWindowTest, AClickAtAClientPointReachesTheEngineThere) {
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    clickClient(123, 45);
    EXPECT_TRUE(traced("click 123 45"));
    clickClient(639, 479);
    EXPECT_TRUE(traced("click 639 479"));
}

TEST_F(EngineWindowTest, AClickOnAButtonReturnsItsNumber) {
    // Button 3 covers 100..149 x 100..149; the wait answers every click.
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\nbtn 3,100,100,50,50,0,0\n*l\nbtnwait2 %0\ngoto *l\n");
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait button"));
    clickClient(99, 99);
    EXPECT_TRUE(traced("button 0"));
    clickClient(100, 100);
    EXPECT_TRUE(traced("button 3"));
}

TEST_F(EngineWindowTest, TheScreenShowsTheEnginesPicture) {
    // The engine's own picture at the wait, then the display's.
    start("wait 2500\nscreenshot atwait\nwait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    ASSERT_TRUE(traced("screenshot"));
    auto bmp = readBitmap(dir / "atwait.bmp");
    ASSERT_TRUE(bmp.has_value());
    ASSERT_EQ(bmp->width, 640);
    ASSERT_EQ(bmp->height, 480);
    ScreenShot shot = takeScreenShot();
    int differing = 0;
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            if (!near(shot.at(ClientX + x, ClientY + y), bmp->at(x, y), 2)) ++differing;
    EXPECT_EQ(differing, 0);
    // Blue, not black: the background was drawn.
    Rgb middle = shot.at(ClientX + 320, ClientY + 240);
    EXPECT_GT(middle.b, middle.r);
    EXPECT_GT(middle.b, 40);
}

TEST_F(EngineWindowTest, MenuCommandsFromTheBarReachTheEngine) {
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    // The keyboard into the bar, the second menu (画面), its second item (ウィンドウ).
    pressKeys({"F10", "Right", "Return", "Down", "Return"});
    EXPECT_TRUE(traced("menu 40003"));
}

TEST_F(EngineWindowTest, TheScenariosOwnBarIsTheOneOnTheWindow) {
    writeScenario(
        "*define\n"
        "resetmenu\n"
        "insertmenu \"ゲーム\",sub\n"
        "insertmenu \"高速\",textfast,1\n"
        "insertmenu \"低速\",textslow,1\n"
        "insertmenu \"進む\",skip\n"
        "game\n*start\nbg #3366cc,1\n@\n@\n");
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    ASSERT_TRUE(traced("bar 進む:40006 ゲーム[低速:40014 高速:40016]"));
    // The keyboard into the bar, the second item (ゲーム), its second item (高速).
    pressKeys({"F10", "Right", "Return", "Down", "Return"});
    EXPECT_TRUE(traced("menu 40016"));
    EXPECT_TRUE(traced("bar 進む:40006 ゲーム[低速:40014 高速:40016*]"));
}

// The player at the window, without an input script: the close
// confirmation is a box in the window that waits for an answer.
TEST_F(EngineWindowTest, TheCloseQuestionWaitsForThePlayersAnswer) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n@\n@\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait click"));
    auto askToEnd = [&] {
        // With the mouse through the bar, 20 pixels above the picture: the
        // first menu (システム, its caption from x 4 to 70), then its last
        // item (終了, the third row of 22 pixels under the bar, y 38 in the
        // picture).
        clickClient(37, -10);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        clickClient(24, 38);
    };
    // Polls the middle of the picture (at most 15 s) for the box: its face
    // and buttons are light (red above 150), the game's blue is dark (red 51
    // at most, 0x33).
    auto boxShown = [&](bool wanted) {
        for (int tries = 0; tries < 150; ++tries) {
            if ((takeScreenShot().at(ClientX + 320, ClientY + 235).r > 150) == wanted) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    askToEnd();
    ASSERT_TRUE(traced("wait confirm"));
    // The box is in the window, and the game waits for it.
    ASSERT_TRUE(boxShown(true));
    EXPECT_FALSE(engine.exited().has_value());
    run("xdotool key Escape");
    ASSERT_TRUE(traced("answer no"));
    EXPECT_TRUE(boxShown(false));
    EXPECT_FALSE(engine.exited().has_value());
    askToEnd();
    ASSERT_TRUE(waitForCount(dir / "trace.txt", "wait confirm", 2));
    ASSERT_TRUE(boxShown(true));
    run("xdotool key Return");
    ASSERT_TRUE(traced("answer yes"));
    EXPECT_TRUE(traced("exit 0"));
}

// Enter chooses a bar item as the menu's own activation key; when the item
// opens a box, Enter goes up while the box has the keyboard. The menu must
// not take the key as still held (it then ignored the next Enter, and the
// next arrow opened the wrong item).
TEST_F(EngineWindowTest, AfterABoxTheKeyboardStillDrivesTheBar) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n@\n@\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait click"));
    // システム, its last item (終了): Enter held until the box is up.
    pressKeys({"F10", "Return", "Down"});
    run("xdotool keydown Return");
    ASSERT_TRUE(traced("wait confirm"));
    run("xdotool keyup Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    pressKeys({"Escape"});
    ASSERT_TRUE(traced("answer no"));
    // The same keys again reach the same item.
    pressKeys({"F10", "Return", "Down", "Return"});
    ASSERT_TRUE(waitForCount(dir / "trace.txt", "wait confirm", 2));
    // Not バージョン情報, which a lost Enter and a Down opening the menu gave.
    EXPECT_EQ(readFileString(dir / "trace.txt").find("menu 40005"), std::string::npos);
    pressKeys({"Escape"});
    EXPECT_TRUE(waitForCount(dir / "trace.txt", "answer no", 2));
}

// Escape answers the close question as it goes down; held a moment longer,
// it must not reach the game too (Escape held at a click wait is the
// right-click action: here a subroutine that says みぎ).
TEST_F(EngineWindowTest, TheKeyThatAnswersABoxStaysWithTheBox) {
    writeScenario("*define\nrgosub *right\ngame\n*start\nあ@\nい@\nend\n*right\nみぎ@\nreturn\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait click"));
    pressKeys({"F10", "Return", "Down", "Return"});
    ASSERT_TRUE(traced("wait confirm"));
    run("xdotool keydown Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run("xdotool keyup Escape");
    ASSERT_TRUE(traced("answer no"));
    // The game's own loop looks at the keys every few milliseconds: half a
    // second is plenty for a held Escape to have reached it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(readFileString(dir / "trace.txt").find("みぎ"), std::string::npos);
    // Escape alone at the click wait still is the right-click action (held
    // as a player holds a key, not only for the instant of a synthetic tap).
    run("xdotool keydown Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    run("xdotool keyup Escape");
    EXPECT_TRUE(traced("text みぎ"));
}

// Escape closes a menu opened from the bar; its release comes after the menu
// has closed, and must not reach the game either (at a click wait it would
// be the right-click action: a subroutine that says みぎ).
TEST_F(EngineWindowTest, TheKeyThatClosesAMenuStaysWithTheMenu) {
    writeScenario("*define\nrgosub *right\ngame\n*start\nあ@\nい@\nend\n*right\nみぎ@\nreturn\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait click"));
    // システム, the bar's first caption, in the 20 rows above the client area.
    clickClient(30, -10);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("xdotool keydown Escape");
    // Long enough for the menu to close while the key is still down.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run("xdotool keyup Escape");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string trace = readFileString(dir / "trace.txt");
    EXPECT_EQ(trace.find("みぎ"), std::string::npos);
    // The click went to the bar, not to the wait.
    EXPECT_EQ(trace.find("text い"), std::string::npos);
    // With the menu closed, Escape is the game's again.
    pressKeys({"Escape"});
    EXPECT_TRUE(traced("text みぎ"));
}

// Escape at a click wait is the right-click action (here a subroutine that
// says みぎ) for the player who records the play as for the one who does not.
TEST_F(EngineWindowTest, EscapeAtAClickWaitIsTheRightClickActionAlsoWhileRecording) {
    writeScenario("*define\nrgosub *right\ngame\n*start\nあ@\nい@\nend\n*right\nみぎ@\nreturn\n");
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "playing");
        fs::remove(dir / "trace.txt");
        std::vector<std::string> args = {VELKORA_BINARY, "--trace", (dir / "trace.txt").string(), "--max-time", "60000"};
        if (recording) args.insert(args.end(), {"--record", (dir / "play.txt").string()});
        args.push_back((dir / "game").string());
        ASSERT_TRUE(engine.start(std::move(args), {}, dir / "output.txt"));
        ASSERT_TRUE(traced("wait click")) << readFileString(dir / "output.txt");
        pressKeys({"Escape"});
        EXPECT_TRUE(traced("text みぎ")) << readFileString(dir / "trace.txt");
        engine.stop();
    }
    EXPECT_NE(readFileString(dir / "play.txt").find("\nkey escape\n"), std::string::npos);
}

// Before the scenario names its window (`caption`) the desktop shows the
// game folder's name for it, not a name of its own for an untitled window.
TEST_F(EngineWindowTest, TheWindowIsNamedAfterTheGameUntilTheScenarioNamesIt) {
    const auto title = [&] {
        std::string id = output("xdotool search --onlyvisible --pid " + std::to_string(engine.pid()));
        if (id.empty()) return std::string();
        id = id.substr(0, id.find('\n'));
        std::string name = output("xdotool getwindowname " + id);
        while (!name.empty() && name.back() == '\n') name.pop_back();
        return name;
    };
    const auto titleBecomes = [&](const std::string& want) {
        for (int i = 0; i < 100 && title() != want; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return title();
    };
    startAsPlayer();
    ASSERT_TRUE(traced("wait click"));
    EXPECT_EQ(titleBecomes("game"), "game");
    engine.stop();
    writeScenario("*define\ngame\n*start\ncaption \"猫の話\"\n@\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait click"));
    EXPECT_EQ(titleBecomes("猫の話"), "猫の話");
}

// While the player skips, a mark in the picture's top right corner says so;
// a click that ends the skip takes it away. The mark is the window's: the
// picture the engine composed has none.
TEST_F(EngineWindowTest, AMarkShowsWhileThePlayerSkips) {
    // Pages that end with a page wait: the skip runs through them for ever.
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n*loop\n猫が鳴いた。\\\ngoto *loop\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait page"));
    // The mark's square: 20 pixels a side, 6 from the top and right edges,
    // away from the text.
    const auto square = [&] {
        const ScreenShot shot = takeScreenShot();
        std::vector<Rgb> pixels;
        for (int y = 6; y < 26; ++y)
            for (int x = 640 - 26; x < 640 - 6; ++x) pixels.push_back(shot.at(ClientX + x, ClientY + y));
        return pixels;
    };
    const auto whites = [](const std::vector<Rgb>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](Rgb c) { return near(c, Rgb{255, 255, 255}, 8); });
    };
    const auto sameAs = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!near(a[i], b[i], 4)) return false;
        return true;
    };
    const std::vector<Rgb> before = square();
    ASSERT_EQ(whites(before), 0) << "no mark before the skip";

    pressKeys({"n"});  // the key for 選択肢まで進む
    std::vector<Rgb> during;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        during = square();
        if (whites(during) > 20) break;
    }
    EXPECT_GT(whites(during), 20) << "the mark's triangles";
    EXPECT_FALSE(sameAs(during, before)) << "the mark's square darkens the picture";

    clickClient(320, 240);  // a click ends the skip
    std::vector<Rgb> after;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = square();
        if (sameAs(after, before)) break;
    }
    EXPECT_TRUE(sameAs(after, before)) << "the mark goes with the skip: " << before[0].r << "," << before[0].g << ","
                                       << before[0].b << " before, " << after[0].r << "," << after[0].g << "," << after[0].b
                                       << " after; " << whites(after) << " white after";
}

// A request to end from outside (a session that ends) while a box waits for
// the player: the box gives way and the game ends as `end` ends it, whether
// the player could cancel the box (the close question) or not (a name
// without a default). A box that held on would see the process killed after
// the grace time, without the end's trace lines.
TEST_F(EngineWindowTest, ASignalToEndGetsPastAnOpenBox) {
    struct Case {
        const char* name;
        const char* scenario;
        bool throughTheBar;  // the close question, from システム → 終了
        const char* wait;
    };
    const Case cases[] = {
        {"the close question", "*define\ngame\n*start\nbg #3366cc,1\n@\n", true, "wait confirm"},
        {"an entry without a default", "*define\ngame\n*start\nbg #3366cc,1\ninputstr $1,\"なまえ\",8,0\n", false,
         "wait input"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        writeScenario(k.scenario);
        startAsPlayer();
        if (k.throughTheBar) {
            ASSERT_TRUE(traced("wait click"));
            pressKeys({"F10", "Return", "Down", "Return"});
        }
        ASSERT_TRUE(traced(k.wait));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the box drawn
        ::kill(engine.pid(), SIGTERM);
        std::optional<int> status;
        for (int i = 0; i < 200 && !(status = engine.exited()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 128 + SIGTERM);
        const std::string trace = readFileString(dir / "trace.txt");
        EXPECT_NE(trace.find(" signal SIGTERM\n"), std::string::npos) << trace;
        EXPECT_NE(trace.find(" exit 0\n"), std::string::npos) << trace;
        engine.stop();
    }
}

TEST_F(EngineWindowTest, TheVolumeDialogTakesThePlayersSliders) {
    writeScenario("*define\nautomode\ngame\n*start\nbg #3366cc,1\nmenu_dwavvol\n@\n@\n");
    start("wait 60000\n");
    ASSERT_TRUE(traced("menu 40024"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The dialog (210 x 200 and a 20-pixel title) sits in the middle of the
    // window (640 x 480 and the 20-pixel bar): left (640 - 210) / 2 = 215,
    // top (500 - 220) / 2 = 140 in the window, 120 in the picture. Its
    // sliders are 24 x 120, every 70 pixels from x 23, 10 below the title:
    // the first spans x 238-262, y 150-270, and its foot is silence; the
    // second's middle is half volume. OK (80 x 24) is at 65, 168 under the title.
    clickClient(250, 268);
    clickClient(320, 210);
    clickClient(320, 320);
    EXPECT_TRUE(traced("volume 0 50 100")) << readFileString(dir / "trace.txt");
}

// The sliders' tracks show as the dialog opens, the pointer far from them:
// each differs clearly from the dialog's face beside it.
TEST_F(EngineWindowTest, TheVolumeDialogsTracksShowWithoutThePointer) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\nmenu_dwavvol\n@\n");
    start("wait 60000\n");
    ASSERT_TRUE(traced("menu 40024"));
    // The geometry of TheVolumeDialogTakesThePlayersSliders: the tracks span
    // x 238-262, 308-332 and 378-402, y 150-270 in the picture; their feet
    // are far from the grabs, which stand at the top for full volume. The
    // face between two tracks is at x 285 and 355.
    constexpr int kFootY = 260;
    auto pixel = [&](const ScreenShot& shot, int x) { return shot.at(ClientX + x, ClientY + kFootY); };
    ScreenShot shot;
    // The dialog's face is light, the game's blue is dark (red 0x33).
    for (int tries = 0; tries < 150 && pixel(shot, 285).r <= 150; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shot = takeScreenShot();
    }
    ASSERT_GT(pixel(shot, 285).r, 150) << "no dialog";
    const Rgb face = pixel(shot, 285);
    EXPECT_EQ(pixel(shot, 355), face);
    for (int x : {250, 320, 390}) {
        SCOPED_TRACE("the track at x " + std::to_string(x));
        const Rgb track = pixel(shot, x);
        // A difference the eye sees at once: a tenth of the scale.
        EXPECT_FALSE(near(track, face, 25)) << track.r << " " << track.g << " " << track.b;
    }
}

TEST_F(EngineWindowTest, AltEnterTakesThePictureToTheWholeScreen) {
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait click"));
    run("xdotool key alt+Return");
    ASSERT_TRUE(traced("menu 40029"));
    EXPECT_TRUE(traced("menu 40002"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ScreenShot shot = takeScreenShot();
    Rgb corner = shot.at(2, 700);
    EXPECT_GT(corner.b, 40);
    EXPECT_TRUE(near(corner, shot.at(1020, 700), 2));
    // The client point under the pointer is scaled back: (512, 384) is the middle.
    run("xdotool mousemove --sync 512 384 click 1");
    EXPECT_TRUE(traced("click 320 240"));
}

TEST_F(EngineWindowTest, AScreenshotDuringATransitionIsWhatTheDisplayShows) {
    // Black, then green coming in as kind 2: column x takes the new picture
    // at step x % 16, and each of the 16 steps lasts 3 s, so the display
    // keeps a frame long enough to be read after the screenshot.
    writeScenario(
        "*define\n"
        "game\n"
        "*start\n"
        "bg black,1\n"
        "bg #00cc66,2,48000\n"
        "click\n");
    start("wait 4000\nscreenshot mid\nwait 60000\n");
    ASSERT_TRUE(traced("effect 2 48000"));
    ASSERT_TRUE(traced("screenshot"));
    const ScreenShot shot = takeScreenShot();
    auto bmp = readBitmap(dir / "mid.bmp");
    ASSERT_TRUE(bmp.has_value());
    ASSERT_EQ(bmp->width, 640);
    ASSERT_EQ(bmp->height, 480);
    const Rgb black{0, 0, 0}, green{0, 0xcc, 0x66};
    int differing = 0, greenColumns = 0, blackColumns = 0;
    for (int x = 0; x < 640; ++x) {
        const Rgb top = bmp->at(x, 0);
        greenColumns += top == green;
        blackColumns += top == black;
        for (int y = 0; y < 480; y += 7)
            if (!near(shot.at(ClientX + x, ClientY + y), bmp->at(x, y), 2)) ++differing;
    }
    EXPECT_EQ(differing, 0);
    // Part way: some steps done, not all; every column one of the two.
    EXPECT_GT(greenColumns, 0);
    EXPECT_GT(blackColumns, 0);
    EXPECT_EQ(greenColumns + blackColumns, 640);
    EXPECT_EQ(greenColumns % 40, 0) << "whole steps of 40 columns";
}

TEST_F(EngineWindowTest, AfterASkipBurstTheWindowShowsTheLastPictureComposed) {
    // Skipped to the choice, the window draws at most a frame a display
    // refresh; the last one composed must still reach the display. Lines of
    // different lengths leave different pictures, and the choices differ
    // from every line.
    std::string scenario = "*define\ngame\n*start\nbg #3366cc,1\n";
    const char* lines[] = {"吾輩は猫である。名前はまだ無い。", "どこで生れたかとんと見当がつかぬ。",
                           "何でも薄暗いじめじめした所で泣いていた。"};
    for (int i = 0; i < 300; ++i) scenario += std::string(lines[i % 3]) + (i % 4 == 3 ? "\\\n" : "@\n");
    scenario += "select \"右へ行く\",*right,\"左へ行く\",*left\n*right\n@\n*left\n@\n";
    writeScenario(scenario);
    start("menu 40006\nwait 5000\nscreenshot chosen\nwait 60000\n");
    ASSERT_TRUE(traced("wait select"));
    ASSERT_TRUE(traced("screenshot"));
    const std::string trace = readFileString(dir / "trace.txt");
    ASSERT_LT(trace.find("wait select"), trace.find("screenshot")) << "the skip took longer than 5 s";
    auto bmp = readBitmap(dir / "chosen.bmp");
    ASSERT_TRUE(bmp.has_value());
    ASSERT_EQ(bmp->width, 640);
    ASSERT_EQ(bmp->height, 480);
    const ScreenShot shot = takeScreenShot();
    int differing = 0;
    int background = 0;
    const Rgb corner = bmp->at(639, 479);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!near(shot.at(ClientX + x, ClientY + y), bmp->at(x, y), 2)) ++differing;
            background += bmp->at(x, y) == corner;
        }
    EXPECT_EQ(differing, 0);
    // The choices were drawn over the (tinted) background.
    EXPECT_GT(background, 640 * 480 / 2);
    EXPECT_LT(background, 640 * 480);
}

TEST_F(EngineWindowTest, TheWholeScreenKeepsTheTransitionsFrame) {
    // The picture is shown again after the switch: the frame of the
    // transition the window showed, not the picture the transition started
    // from.
    writeScenario(
        "*define\n"
        "game\n"
        "*start\n"
        "bg black,1\n"
        "bg #00cc66,2,48000\n"
        "click\n");
    start("wait 4000\nmenu 40002\nwait 60000\n");
    ASSERT_TRUE(traced("menu 40002"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const ScreenShot shot = takeScreenShot();
    int green = 0, black = 0;
    for (int x = 0; x < 1024; ++x) {
        const Rgb c = shot.at(x, 384);
        green += near(c, {0, 0xcc, 0x66}, 8);
        black += near(c, {0, 0, 0}, 8);
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(black, 0);
}

// The X server stops answering after its first K connections (the preloaded
// library refuses the later ones). Each start shows its window, or says in
// one line that it has none and runs headless; never does it run on silently
// without a window.
TEST_F(EngineWindowTest, EachStartShowsItsWindowOrSaysItHasNone) {
    int shown = 0;
    for (int k : {1, 2, 3}) {
        SCOPED_TRACE("the display answers " + std::to_string(k) + " time(s)");
        std::string asan = "verify_asan_link_order=0";
        if (const char* a = std::getenv("ASAN_OPTIONS"); a != nullptr && *a != '\0') asan = std::string(a) + ":" + asan;
        // Headless, the wait passes at once and the run ends at the click
        // wait; in the window it outlasts the test.
        start("wait 20000\n", {"LD_PRELOAD=" FAILING_DISPLAY_LIBRARY, "VELK_DISPLAY_OPENS=" + std::to_string(k),
                               "ASAN_OPTIONS=" + asan});
        const std::string findWindow = "xdotool search --onlyvisible --pid " + std::to_string(engine.pid());
        bool window = false;
        std::optional<int> status;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!window && !status && std::chrono::steady_clock::now() < end) {
            window = run(findWindow);
            if (!window) status = engine.exited();
            if (!window && !status) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        int saidNone = 0;
        std::istringstream output(readFileString(dir / "output.txt"));
        for (std::string line; std::getline(output, line);)
            if (line.rfind("velkora: no window (", 0) == 0 && line.ends_with("); running headless")) ++saidNone;
        if (window) {
            ++shown;
            EXPECT_EQ(saidNone, 0);
            EXPECT_TRUE(traced("wait click"));
        } else {
            ASSERT_TRUE(status.has_value()) << "neither a window nor a word about it";
            EXPECT_EQ(*status, 0) << readFileString(dir / "output.txt");
            EXPECT_EQ(saidNone, 1) << readFileString(dir / "output.txt");
        }
        engine.stop();
    }
    // Guards the test itself: a display that never answers would prove little.
    EXPECT_GT(shown, 0);
}

TEST_F(EngineWindowTest, ThePlayerTypesIntoTheInputDialog) {
    auto cp932 = platform::utf8ToCp932(
        "*define\ngame\n*start\nbg #3366cc,1\ninputstr $1,\"名前を入力してください\",8,0\ncaption $1\n@\n");
    ASSERT_TRUE(cp932.has_value());
    std::ofstream(dir / "game" / "0.txt", std::ios::binary) << *cp932;
    // The script has no answer for the dialog: the real one opens.
    start("wait 60000\n");
    ASSERT_TRUE(traced("wait input"));
    // Escape cannot cancel a dialog without a default text, and must not
    // undo what was typed either. ASCII only: xdotool types other characters
    // through a keymap it changes for each one, and the window may read the
    // key after the change was undone.
    for (const char* keys : {"type --delay 50 abc", "key BackSpace", "key Escape", "type --delay 50 de", "key Return"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run(std::string("xdotool ") + keys);
    }
    EXPECT_TRUE(traced("entered abde")) << readFileString(dir / "trace.txt");
    EXPECT_TRUE(traced("title abde"));
    EXPECT_TRUE(run("xdotool search --name '^abde$'"));  // the real window's title
}

TEST_F(EngineWindowTest, WinexecWaitsForTheProgramsWordOrItsEnd) {
    // One helper says "continue" and runs on while the game folder is there
    // (20 s at most, past the 15 s the test waits for the text); the other ends
    // without a word. Either lets the scenario go on.
    std::ofstream(dir / "game" / "talk.sh")
        << "#!/bin/sh\necho 1034 >&\"$VELKORA_WINDOW_FD\"\n"
           "for i in $(seq 200); do [ -e 0.txt ] || exit 0; sleep 0.1; done\n";
    // The quiet one notes the signals it has blocked: none, as from a shell
    // (the engine blocks those that ask it to end).
    std::ofstream(dir / "game" / "quiet.sh") << "#!/bin/sh\ngrep SigBlk /proc/self/status > blocked.txt\nexit 0\n";
    for (const char* f : {"talk.sh", "quiet.sh"})
        fs::permissions(dir / "game" / f, fs::perms::owner_exec, fs::perm_options::add);
    auto cp932 = platform::utf8ToCp932(
        "*define\ngame\n*start\nwinexec \".\\talk.sh\",1\nいち\nwinexec \".\\quiet.sh\",1\nに@\n");
    ASSERT_TRUE(cp932.has_value());
    std::ofstream(dir / "game" / "0.txt", std::ios::binary) << *cp932;
    // The player allows each program when the game first asks.
    start("answer yes\nanswer yes\nwait 60000\n", {"XDG_CONFIG_HOME=" + (dir / "config").string()});
    EXPECT_TRUE(traced("text いち")) << readFileString(dir / "trace.txt");
    EXPECT_TRUE(traced("text に@")) << readFileString(dir / "trace.txt");
    std::ifstream trace(dir / "trace.txt");
    int waits = 0;
    for (std::string line; std::getline(trace, line);) waits += line.find("wait program") != std::string::npos;
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(readFileString(dir / "game" / "blocked.txt"), "SigBlk:\t0000000000000000\n");
}

// A program the game names is started only with the player's word, asked
// in the window the first time and kept: a "no" holds for the next start
// too, and a "yes" given once is not asked again.
TEST_F(EngineWindowTest, AProgramStartsOnlyWithThePlayersWord) {
    std::ofstream(dir / "game" / "mark.sh") << "#!/bin/sh\necho ran >> ran.txt\n";
    fs::permissions(dir / "game" / "mark.sh", fs::perms::owner_exec, fs::perm_options::add);
    auto cp932 = platform::utf8ToCp932("*define\ngame\n*start\nwinexec \".\\mark.sh\",1\nおわり@\n");
    ASSERT_TRUE(cp932.has_value());
    std::ofstream(dir / "game" / "0.txt", std::ios::binary) << *cp932;
    const std::string config = "XDG_CONFIG_HOME=" + (dir / "config").string();
    const fs::path ran = dir / "game" / "ran.txt";
    struct Step {
        const char* input;
        const char* traced;  // the line the consent leaves in the trace
        bool runs;
    } steps[] = {
        {"answer no\nwait 60000\n", "answer no", false},
        {"wait 60000\n", "consent no ", false},  // kept: not asked again
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.input);
        start(step.input, {config});
        ASSERT_TRUE(traced("text おわり@")) << readFileString(dir / "trace.txt");
        EXPECT_TRUE(traced(step.traced)) << readFileString(dir / "trace.txt");
        EXPECT_EQ(fs::exists(ran), step.runs);
        engine.stop();
    }
    fs::remove(dir / "config" / "velkora" / "consent.txt");
    for (const char* input : {"answer yes\nwait 60000\n", "wait 60000\n"}) {
        SCOPED_TRACE(input);
        start(input, {config});
        ASSERT_TRUE(traced("text おわり@")) << readFileString(dir / "trace.txt");
        engine.stop();
    }
    EXPECT_EQ(readFileString(ran), "ran\nran\n") << "asked once, then kept";
}

}  // namespace
}  // namespace velk::windowtest

namespace velk::windowtest {
namespace {

// 16-bit samples of a file from byte `offset` on, left channel only.
std::vector<int> leftSamples(const std::string& bytes, std::size_t offset) {
    std::vector<int> out;
    for (std::size_t i = offset; i + 3 < bytes.size(); i += 4)
        out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

bool loud(int sample) { return std::abs(sample) > 1000; }

std::size_t firstLoud(const std::vector<int>& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (loud(s[i])) return i;
    return s.size();
}

// One past the last loud sample.
std::size_t loudEnd(const std::vector<int>& s) {
    for (std::size_t i = s.size(); i > 0; --i)
        if (loud(s[i - 1])) return i;
    return 0;
}

// A mono 16-bit 44.1 kHz WAV file of a 441 Hz tone at half scale: 100
// frames a period.
std::string toneWav(int frames) {
    std::string tone;
    auto put = [&tone](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) tone.push_back(static_cast<char>(v >> (8 * i)));
    };
    tone = "RIFF";
    put(36 + static_cast<std::uint32_t>(frames) * 2, 4);
    tone += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
    tone += "data";
    put(static_cast<std::uint32_t>(frames) * 2, 4);
    for (int i = 0; i < frames; ++i)
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(16383 * std::sin(2 * 3.14159265358979 * 441 * i / 44100.0))), 2);
    return tone;
}

// How the device's samples follow the mixed ones, from the first loud
// sample of each up to `mixedEnd`. On a loaded machine the device's queue
// may run dry (the device plays silence, then the engine's next samples) or
// fill up (the engine leaves a chunk out): both keep the samples that are
// played exactly as mixed and in order. Each such gap is counted, and every
// other sample must match. The tone is periodic, so a left-out chunk is
// found again by a window of the device's samples.
struct Following {
    std::size_t matched = 0;
    int gaps = 0;
    std::size_t longestSilence = 0;  // frames
    std::string fault;               // a device sample that is no mixed one
};

Following followMixed(const std::vector<int>& device, const std::vector<int>& mixed, std::size_t mixedEnd) {
    constexpr std::size_t kWindow = 64;
    constexpr int kMostGaps = 8;
    Following f;
    std::size_t i = firstLoud(device), j = firstLoud(mixed);
    if (i == device.size() || j == mixed.size()) {
        f.fault = "no tone";
        return f;
    }
    const std::size_t d = i;
    const std::size_t end = std::min(mixedEnd, mixed.size()) - std::min(mixedEnd, kWindow);
    while (j < end && i + kWindow < device.size()) {
        if (device[i] == mixed[j]) {
            ++i, ++j, ++f.matched;
            continue;
        }
        if (++f.gaps > kMostGaps) {
            f.fault = "more than " + std::to_string(kMostGaps) + " gaps, at device sample " + std::to_string(i - d);
            return f;
        }
        if (device[i] == 0) {  // silence while the queue was empty
            const std::size_t from = i;
            while (i < device.size() && device[i] == 0) ++i;
            f.longestSilence = std::max(f.longestSilence, i - from);
            continue;
        }
        // A chunk left out: the device goes on further into the mixed tone.
        std::size_t next = j + 1;
        while (next < end && !std::equal(device.begin() + static_cast<std::ptrdiff_t>(i),
                                         device.begin() + static_cast<std::ptrdiff_t>(i + kWindow),
                                         mixed.begin() + static_cast<std::ptrdiff_t>(next)))
            ++next;
        if (next >= end) {
            f.fault = "device sample " + std::to_string(i - d) + " is no sample of the mixed tone: " + std::to_string(device[i]);
            return f;
        }
        j = next;
    }
    return f;
}

TEST_F(EngineWindowTest, SoundReachesTheDeviceAsItWasMixed) {
    // A 500 ms tone: the same samples on the device as in the file.
    const int frames = 22050;  // 500 ms at 44.1 kHz
    std::ofstream(dir / "game" / "a.wav", std::ios::binary) << toneWav(frames);
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\nwait 300\nwave \"a.wav\"\nwait 1500\nend\n");
    std::ofstream(dir / "input.txt", std::ios::trunc) << "";
    std::vector<std::string> args = {VELKORA_BINARY, "--trace", (dir / "trace.txt").string(), "--audio-out",
                                     (dir / "mixed.wav").string(), "--max-time", "60000", (dir / "game").string()};
    ASSERT_TRUE(engine.start(std::move(args), {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / "device.raw").string()},
                             dir / "output.txt"));
    ASSERT_TRUE(traced("exit 0")) << readFileString(dir / "output.txt");
    engine.stop();
    const std::vector<int> device = leftSamples(readFileString(dir / "device.raw"), 0);
    const std::vector<int> mixed = leftSamples(readFileString(dir / "mixed.wav"), 44);
    const Following f = followMixed(device, mixed, firstLoud(mixed) + static_cast<std::size_t>(frames));
    ASSERT_EQ(f.fault, "");
    // Without a gap that is the whole tone; gaps leave out little of it.
    EXPECT_GE(f.matched, static_cast<std::size_t>(frames) / 2);
    if (f.gaps > 0) std::cout << "the device's queue ran dry or full " << f.gaps << " times\n";
}

// A box or dialog open over a looping tone: the engine goes on mixing while
// the player reads it, and the device plays what was mixed, as it does
// without a box. The error box silences the sound once it is closed, before
// the engine ends.
TEST_F(EngineWindowTest, TheSoundGoesOnUnderAnOpenBox) {
    struct Case {
        const char* name;
        const char* scenario;
        std::vector<const char*> keys;  // what opens the box, when the scenario does not
        const char* opened;                       // the trace line the box opens with
        const char* exit;
    };
    const Case cases[] = {
        {"mesbox", "mesbox \"鳴っている\",\"箱\"\nwait 500\nend\n", {}, "mesbox", "exit 0"},
        {"the version box", "wait 4000\nend\n", {"F10", "Return", "Return"}, "menu 40005", "exit 0"},
        {"the close question", "wait 4000\nend\n", {"F10", "Return", "Down", "Return"}, "wait confirm", "exit 0"},
        {"an error box", "goto *nowhere\n", {}, "error", "exit 1"},
    };
    // A second of the tone: a whole number of periods, so that it loops
    // without a seam.
    std::ofstream(dir / "game" / "a.wav", std::ios::binary) << toneWav(44100);
    constexpr int kBoxOpenMs = 1500;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        writeScenario(std::string("*define\ngame\n*start\nbg #3366cc,1\nwaveloop \"a.wav\"\nwait 300\n") + k.scenario);
        // SDL's disk driver writes what the device plays, --audio-out what
        // the engine mixed.
        fs::remove(dir / "device.raw");
        extraArgs = {"--audio-out", (dir / "mixed.wav").string()};
        startAsPlayer({"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (dir / "device.raw").string()});
        ASSERT_TRUE(traced("wait timed 300"));
        pressKeys(k.keys);
        ASSERT_TRUE(traced(k.opened));
        std::this_thread::sleep_for(std::chrono::milliseconds(kBoxOpenMs));
        run("xdotool key Return");
        ASSERT_TRUE(traced(k.exit)) << readFileString(dir / "output.txt");
        engine.stop();
        const std::vector<int> device = leftSamples(readFileString(dir / "device.raw"), 0);
        const std::vector<int> mixed = leftSamples(readFileString(dir / "mixed.wav"), 44);
        const std::size_t toneFrames = loudEnd(mixed) - std::min(loudEnd(mixed), firstLoud(mixed));
        // The tone went on while the box was open.
        EXPECT_GE(toneFrames, std::size_t{44100} * kBoxOpenMs / 1000);
        const Following f = followMixed(device, mixed, loudEnd(mixed));
        ASSERT_EQ(f.fault, "");
        // No silence as long as the box: the queue runs dry for a moment at
        // most, on a loaded machine (a fifth of a second).
        EXPECT_LT(f.longestSilence, std::size_t{44100} / 5);
        EXPECT_GE(f.matched, toneFrames / 2);
    }
}

// A play in the real window, recorded, replays headless to the same run: the
// window's trace and the replay's agree line for line, times included.
TEST_F(EngineWindowTest, APlayRecordedInTheWindowReplaysHeadlessToTheSameTrace) {
    writeScenario(
        "*define\ngame\n*start\n"
        "rnd %0,30000\n"
        "bg #3366cc,1\n"
        "乱数は%0です。@\n"
        "select \"はい\",*a,\"いいえ\",*b,\"たぶん\",*c\n"
        "*a\n*b\n*c\n"
        "inputstr $1,\"なまえ\",8,0\n"
        "「$1」さん、%0@\n"
        "end\n");
    // The replay starts from the game as the recording did: without the
    // files the recorded run saves at its end.
    fs::copy(dir / "game", dir / "replay-game", fs::copy_options::recursive);
    const fs::path play = dir / "play.txt";
    std::vector<std::string> args = {VELKORA_BINARY, "--record",   play.string(), "--trace", (dir / "trace.txt").string(),
                                     "--max-time",   "60000",      (dir / "game").string()};
    ASSERT_TRUE(engine.start(std::move(args), {}, dir / "output.txt"));
    ASSERT_TRUE(traced("wait click")) << readFileString(dir / "output.txt");
    // The keyboard into the bar: 文字, 表示速度, 高速.
    pressKeys({"F10", "Right", "Right", "Return", "Down", "Right", "Down", "Down", "Return"});
    ASSERT_TRUE(traced("menu 40016"));
    clickClient(300, 300);
    ASSERT_TRUE(traced("wait select"));
    // Over the first choice a while, then the second one chosen.
    run("xdotool mousemove " + std::to_string(ClientX + 20) + " " + std::to_string(ClientY + 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    clickClient(20, 50);
    ASSERT_TRUE(traced("wait input"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("xdotool type --delay 50 abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run("xdotool key Return");
    ASSERT_TRUE(traced("text 「abc」さん")) << readFileString(dir / "trace.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Written as the play goes on: what the player did is in the file while
    // the game still runs.
    const std::string sofar = readFileString(play);
    for (const char* line :
         {"\nmenu 40016\n", "\nclick 300 300\n", "\nmove 20 20\n", "\nclick 20 50\n", "\ntype abc\n", "\nseed "})
        EXPECT_NE(sofar.find(line), std::string::npos) << line << " in\n" << sofar;
    run("xdotool key Return");
    ASSERT_TRUE(traced("exit 0")) << readFileString(dir / "output.txt");
    for (int i = 0; i < 100 && !engine.exited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(engine.exited(), 0);

    EngineProcess replay;
    std::vector<std::string> replayArgs = {VELKORA_BINARY, "--headless", "--input", play.string(),
                                           "--trace", (dir / "replay.txt").string(), "--max-time", "60000",
                                           (dir / "replay-game").string()};
    ASSERT_TRUE(replay.start(std::move(replayArgs), {}, dir / "replay-output.txt"));
    for (int i = 0; i < 600 && !replay.exited(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(replay.exited(), 0) << readFileString(dir / "replay-output.txt");
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    };
    const std::vector<std::string> window = lines(readFileString(dir / "trace.txt"));
    EXPECT_EQ(lines(readFileString(dir / "replay.txt")), window) << readFileString(play);
    // The play really happened: the selection, the typed name, the end.
    const auto count = [&](const std::string& tail) {
        return std::count_if(window.begin(), window.end(), [&](const std::string& l) { return l.ends_with(tail); });
    };
    EXPECT_EQ(count(" select はい|いいえ|たぶん"), 1);
    EXPECT_EQ(count(" entered abc"), 1);
    EXPECT_EQ(count(" exit 0"), 1);
}

// The quick save and load with the player's keys in the real window: F5
// saves (a notice says so over the picture and goes by itself), Backspace
// goes back a page, F9 loads the quick save.
TEST_F(EngineWindowTest, TheQuickSaveAndTheWayBackWorkWithTheirKeys) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n一\\\n二@\nmov %1,5\n三%1\\\n四@\n@\n");
    startAsPlayer();
    ASSERT_TRUE(traced("wait page"));
    pressKeys({"Return"});
    ASSERT_TRUE(traced("wait click"));
    pressKeys({"F5"});
    ASSERT_TRUE(traced("quicksave"));
    ASSERT_TRUE(traced("notice クイックセーブしました"));
    EXPECT_TRUE(fs::exists(dir / "game" / "quicksave.dat"));
    // The band of the notice at the picture's bottom left: black at 60 %
    // over the window's tint of the background (0x3366cc x 0x999999 gives
    // 30, 61, 122), then, after its two seconds, the tint alone.
    const Rgb tinted{30, 61, 122};
    const Rgb band{12, 24, 48};
    EXPECT_TRUE(near(takeScreenShot().at(ClientX + 10, ClientY + 468), band, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(near(takeScreenShot().at(ClientX + 10, ClientY + 468), tinted, 10));
    pressKeys({"Return"});
    ASSERT_TRUE(traced("text 三５\\"));
    pressKeys({"Return"});
    ASSERT_TRUE(traced("text 四@"));
    pressKeys({"BackSpace"});
    ASSERT_TRUE(traced("rollback 1"));
    pressKeys({"F9"});
    ASSERT_TRUE(traced("quickload"));
    // The quick save's page from its start: 二 again.
    EXPECT_TRUE(waitForCount(dir / "trace.txt", "text 二@", 2, 15));
    // The keys were the player's, never the game's.
    EXPECT_EQ(readFileString(dir / "trace.txt").find("click 0 0"), std::string::npos);
}

}  // namespace
}  // namespace velk::windowtest
