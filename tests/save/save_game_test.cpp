// SPDX-License-Identifier: MIT
// Saving and loading through whole games: round trips from the middle of a
// page, files built from the field table, damaged positions, failed writes
// and kills in the middle of saving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/harness/scenario_case.h"
#include "tests/save/save_layout.h"
#include "tests/support/games.h"
#include "tests/support/pictures.h"
#include "tests/support/read_file.h"

using namespace velk::testing;
namespace fs = std::filesystem;

namespace {

std::string asString(const std::vector<std::uint8_t>& b) { return {b.begin(), b.end()}; }

// Two cells of 10x10: red, then green.
std::string twoCellSprite() {
    return bmp(20, 10, [](int x, int) { return x < 10 ? Rgb{255, 0, 0} : Rgb{0, 255, 0}; });
}

// The game of the round trip. Line numbers (from 0) matter: the page starts
// on line 13.
const std::string kRoundTrip =
    "*define\n"                                    // 0
    "dim ?0[3]\n"                                  // 1
    "game\n"                                       // 2
    "*start\n"                                     // 3
    "bg #204060,1\n"                               // 4
    "lsp 3,\":c/2,0,3;sp.bmp\",100,50\n"           // 5
    "cell 3,1\n"                                   // 6
    "bar 0,5,10,300,50,10,10,#ff0000\n"            // 7
    "mov %5,77:mov $6,\"ろく\":mov ?0[1],9\n"      // 8
    "gosub *page\n"                                // 9
    "%5$6?0[1]@\n"                                 // 10
    "end\n"                                        // 11
    "*page\n"                                      // 12
    "あ@\n"                                        // 13
    "savegame 1\n"
    "savegame 2\n"
    "inc %200\n"
    "if %200==1 goto *spoil\n"
    "い\\\n"
    "return\n"
    "*spoil\n"
    "bg black,1:csp 3:barclear 0\n"
    "mov %5,0:mov $6,\"\":mov ?0[1],0\n"
    "loadgame 1\n";

TEST(SaveGame, ALoadReturnsToTheStartOfThePageWithEverythingAsSaved) {
    ScenarioCase c;
    c.name = "round-trip";
    c.files["0.txt"] = kRoundTrip;
    c.files["sp.bmp"] = twoCellSprite();
    c.input = "wait 100\nscreenshot before\nclick\nwait 100\nscreenshot after\nclick\nclick\nclick\n";
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;

    // The page is read again from its start, the stack returns, the
    // variables and the array are back.
    EXPECT_EQ(r.traceLines("text あ@").size(), 2u);
    EXPECT_TRUE(r.traced("load 1"));
    EXPECT_TRUE(r.traced("text ７７ろく９@"));

    // The screen after the load is the screen before the save: background,
    // the sprite in its second cell, the bar.
    velk::picture::Surface before = screenshot(r, "before");
    velk::picture::Surface after = screenshot(r, "after");
    ASSERT_EQ(before.width, after.width);
    EXPECT_EQ(countWrong(after, [&](int x, int y) { return pixelOf(before, x, y); }, "after load"), 0);
    // Under the text window, which multiplies by its colour 0x999999 (153).
    EXPECT_EQ(pixelOf(after, 105, 55), (Rgb{0, T(255, 153), 0}));
    EXPECT_EQ(pixelOf(after, 600, 470), (Rgb{T(0x20, 153), T(0x40, 153), T(0x60, 153)}));

    // Two saves from one page are the same bytes, and both follow the table.
    auto one = readFile(r.gameDir / "save1.dat");
    EXPECT_EQ(one, readFile(r.gameDir / "save2.dat"));
    auto f = decodeSave(one, 4);  // ?0[3]: elements 0 to 3
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->format, 1);
    EXPECT_EQ(f->background, "#204060");
    EXPECT_EQ(f->sprites[3].image, ":c/2,0,3;sp.bmp");
    EXPECT_EQ(f->sprites[3].x, 100);
    EXPECT_EQ(f->sprites[3].cell, 1);
    EXPECT_EQ(f->sprites[3].visible, 1);
    EXPECT_EQ(f->numbers[5], 77);
    EXPECT_EQ(f->strings[6], toCp932("ろく"));
    EXPECT_EQ(f->arrayElements, (std::vector<std::int32_t>{0, 9, 0, 0}));
    EXPECT_EQ(f->stack.size(), 1u);
    EXPECT_EQ(f->bars[0].value, 5);
    EXPECT_EQ(f->bars[0].x, 10);
    EXPECT_EQ(f->bars[0].color, 0xff0000);
    EXPECT_EQ(f->line, 13);
    EXPECT_EQ(f->colons, 0);
    // The log as it was when saving: the page's first line included.
    EXPECT_NE(f->log.find(toCp932("あ")), std::string::npos);
}

TEST(SaveGame, AnEditedScenarioStillFindsThePageByLineAndColons) {
    // Saves on its first run, loads on its second.
    const std::string body =
        "savefileexist %1,1\n"
        "if %1==1 loadgame 1\n"
        "mov %2,1:mov %3,2\n"
        "mov %4,3:あ@\n"
        "savegame 1\n"
        "end\n";
    ScenarioResult first = runScenario(game("edit-1", body, "click\n"));
    ASSERT_EQ(first.exitStatus, 0) << first.stderrText;
    auto f = decodeSave(readFile(first.gameDir / "save1.dat"));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->line, 6);    // *define, game, *start and three lines before it
    EXPECT_EQ(f->colons, 1);  // the ":" before あ

    // Longer lines before the page: byte offsets move, lines and colons do not.
    std::string edited = body;
    edited.replace(edited.find("mov %2,1"), 8, "mov %2,   1");
    edited.replace(edited.find("mov %4,3"), 8, "mov %4,  3");
    ScenarioCase again = game("edit-2", edited, "click\n");
    fs::path dir = first.gameDir;
    again.gameDir = dir;
    std::ofstream(dir / "0.txt", std::ios::binary | std::ios::trunc) << toCp932("*define\ngame\n*start\n" + edited);
    ScenarioResult second = runScenario(again);
    EXPECT_EQ(second.exitStatus, 0) << second.stderrText;
    EXPECT_TRUE(second.traced("load 1"));
    // The page came once, from the load: the statements before it on its
    // line did not run again.
    EXPECT_EQ(second.traceLines("text あ@").size(), 1u);
    EXPECT_LT(std::find(second.trace.begin(), second.trace.end(), "load 1"),
              std::find(second.trace.begin(), second.trace.end(), "text あ@"));
}

TEST(SaveGame, FilesBuiltFromTheFieldTableLoad) {
    // Line 5 is the page; its second colon leads to the text.
    const std::string scenario =
        "*define\ngame\n*start\n"
        "bar 1,3,500,100,40,40,3,#00ff00\n"  // 3: a bar a format-2 save does not touch
        "loadgame 1\n"                   // 4
        "end:goto *x:%4$3@\n"            // 5
        "end\n";
    struct Case {
        const char* name;
        std::int32_t format;
        Rgb barPixel;  // at (520, 120), under the window's 0x999999 (153)
    } cases[] = {
        {"format 1", 1, {T(0x30, 153), T(0x70, 153), T(0xb0, 153)}},  // the file's bars: none there
        {"format 2", 2, {0, T(255, 153), 0}},  // no bars in the file: the bar before the load stays
    };
    for (const Case& k : cases) {
        SaveImage img;
        img.format = k.format;
        img.background = "#3070b0";
        img.numbers[4] = 1234;
        img.strings[3] = toCp932("よ");
        img.bars[7] = {5, 300, 300, 100, 20, 10, 0xff0000};  // half filled: 50 x 20 red
        img.line = 5;
        img.colons = 2;
        ScenarioCase c;
        c.name = "built";
        c.files["0.txt"] = scenario;
        c.files["save1.dat"] = asString(img.encode());
        c.input = "wait 100\nscreenshot shot\nclick\n";
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 0) << k.name << r.stderrText;
        EXPECT_TRUE(r.traced("text １２３４よ@")) << k.name;
        velk::picture::Surface shot = screenshot(r, "shot");
        EXPECT_EQ(pixelOf(shot, 520, 120), k.barPixel) << k.name;
        EXPECT_EQ(pixelOf(shot, 620, 470), (Rgb{T(0x30, 153), T(0x70, 153), T(0xb0, 153)})) << k.name;
        if (k.format == 1) {
            EXPECT_EQ(pixelOf(shot, 310, 310), (Rgb{T(255, 153), 0, 0})) << k.name;
        }
    }
}

TEST(SaveGame, APositionOutsideTheScenarioIsReportedAsDamage) {
    const std::string scenario = "*define\ngame\n*start\nloadgame 1\nend\n";
    struct Case {
        std::int32_t line;
        std::int32_t colons;
    } cases[] = {{99, 0}, {3, 1}, {-1, 0}, {0, -5}};  // past the end; no colon on "loadgame 1"; negative
    for (const Case& k : cases) {
        SaveImage img;
        img.line = k.line;
        img.colons = k.colons;
        ScenarioCase c = game("corrupt", "");
        c.files["0.txt"] = scenario;
        c.files["save1.dat"] = asString(img.encode());
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 1) << k.line << "," << k.colons;
        EXPECT_TRUE(r.traced("error エラー セーブデータが壊れています。")) << k.line << "," << k.colons;
    }
}

TEST(SaveGame, ASaveThatCannotBeWrittenIsToldAndTheGameGoesOn) {
    ScenarioCase c = game("unwritable", "あ@\nsavegame 1\n続@\n", "click\n");
    c.files["save1.dat/keep"] = "";  // a folder where the file should be
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.stderrText.find("save1.datに書き込めませんでした。"), std::string::npos) << r.stderrText;
    // The box names the folder it tried, in full.
    EXPECT_NE(r.stderrText.find("保存先のフォルダ：" + fs::canonical(r.gameDir).string() + "\n"), std::string::npos)
        << r.stderrText;
    EXPECT_TRUE(r.traced("save 1 failed"));
    EXPECT_TRUE(r.traced("text 続@"));
    EXPECT_TRUE(fs::is_directory(r.gameDir / "save1.dat"));
}

TEST(SaveGame, AWindowPutFarOffTheScreenIsSavedSoThatItLoads) {
    // The window's origin and cursor offsets are far past any screen (the
    // scenario can then print nothing); the save holds them at the limit a
    // load accepts (32768) instead of a file that could never load again.
    ScenarioCase c = game("far-window",
                          "setwindow 40000,-50000,10,5,20,20,2,4,0,0,0,#c08040,0,0,639,479\n"
                          "setcursor 0,\":c;cur.bmp\",99999,0\n"
                          "savegame 1\n"
                          "inc %200\n"
                          "if %200==1 loadgame 1\n"
                          "end\n");
    c.files["cur.bmp"] = bmp(8, 8, [](int, int) { return Rgb{255, 255, 255}; });
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("save 1"));
    EXPECT_TRUE(r.traced("load 1"));
}

TEST(SaveGame, SaveoffKeepsTheSavePointAndErrorsaveWritesSlot999) {
    // The page after saveoff takes no save point: the save is of the first page.
    ScenarioResult off = runScenario(game("saveoff", "あ\\\nsaveoff\nい@\nsavegame 1\nsaveon\nう\\\nsavegame 2\n",
                                          "click\nclick\nclick\n"));
    auto one = decodeSave(readFile(off.gameDir / "save1.dat"));
    auto two = decodeSave(readFile(off.gameDir / "save2.dat"));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->line, 4);  // the last point before saveoff: the saveoff statement itself
    EXPECT_EQ(two->line, 9);  // after saveon, the page after う

    ScenarioResult err = runScenario(game("errorsave", "mov %7,7\nあ@\ngoto *nowhere\n", "click\n", "errorsave\n"));
    EXPECT_EQ(err.exitStatus, 1);
    auto saved = decodeSave(readFile(err.gameDir / "save999.dat"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->numbers[7], 7);
    EXPECT_EQ(saved->line, 5);  // the page of あ, after *define, errorsave, game, *start and mov
}

TEST(SaveGame, SavefileexistAndSavetime) {
    const std::string body =
        "savefileexist %1,1:savefileexist %2,2\n"
        "mov %11,-1:mov %12,-1:mov %13,-1:mov %14,-1\n"
        "savetime 1,%11,%12,%13,%14\n"
        "mov %21,-1:mov %22,-1:mov %23,-1:mov %24,-1\n"
        "savetime 2,%21,%22,%23,%24\n"
        "%1,%2/%11,%12,%13,%14/%21,%22,%23,%24@\n";
    ScenarioCase c = game("savetime", body, "click\n");
    c.files["save1.dat"] = "x";
    c.env["TZ"] = "UTC";
    // The harness writes the files just before the start; the test sets the
    // time through a first run that only writes them, then stamps save1.dat.
    ScenarioResult prepare = runScenario(game("savetime-prepare", "end\n"));
    fs::path dir = prepare.gameDir;
    std::ofstream(dir / "0.txt", std::ios::binary | std::ios::trunc) << toCp932("*define\ngame\n*start\n" + body);
    std::ofstream(dir / "save1.dat") << "x";
    // 2021-03-04 05:06:07 UTC.
    struct utimbuf times {1614834367, 1614834367};
    ASSERT_EQ(utime((dir / "save1.dat").c_str(), &times), 0);
    c.gameDir = dir;
    ScenarioResult r = runScenario(c);
    EXPECT_TRUE(r.traced("text １,０/３,４,５,６/０,－１,－１,－１@")) << r.stderrText;

    ScenarioResult bad = runScenario(game("savefileexist-bad", "savefileexist $1,1\n"));
    EXPECT_TRUE(bad.traced("error エラー savefileexistの第一引数は数字変数です。"));
    ScenarioResult badTime = runScenario(game("savetime-bad", "savetime 1,%1,%2,$3,%4\n"));
    EXPECT_TRUE(badTime.traced("error 構文エラー savedateの第四引数は数字変数です。"));
}

TEST(SaveGame, AKillDuringSavesLeavesEverySlotWholeOldOrNew) {
    // Saves without end into three slots, each save a little different (the
    // counter is saved), so a torn file cannot pass for a whole one.
    const std::string body =
        "*loop\n"
        "inc %1\n"
        "savegame 1:savegame 2:savegame 3\n"
        "goto *loop\n";
    ScenarioCase c = game("kill", body);
    c.maxTimeMs = 20000;
    int slotsSeen = 0;
    const std::string prefix = "kill-" + std::to_string(getpid()) + "-";
    for (int round = 0; round < 12; ++round) {
        RunningScenario running = startScenario(c);
        // The case folder of this round (the harness made it before the start).
        fs::path dir;
        for (const auto& entry : fs::directory_iterator(caseRoot()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) dir = entry.path();
        ASSERT_FALSE(dir.empty());
        // Saving has begun once the first slot exists (a sanitizer build
        // starts slowly); then a different moment in every round, 3 ms apart.
        const fs::path first = dir / "game" / "save1.dat";
        for (int i = 0; i < 2000 && !fs::exists(first); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * round));
        {
            RunningScenario killed = std::move(running);  // its end kills the program
        }
        for (int slot = 1; slot <= 3; ++slot) {
            fs::path file = dir / "game" / ("save" + std::to_string(slot) + ".dat");
            if (!fs::exists(file)) continue;
            ++slotsSeen;
            auto f = decodeSave(readFile(file));
            ASSERT_TRUE(f.has_value()) << "round " << round << " slot " << slot << " is torn";
            EXPECT_GE(f->numbers[1], 1);
            EXPECT_EQ(f->line, 5) << "round " << round;  // the savegame line
        }
        fs::remove_all(dir);
    }
    EXPECT_GT(slotsSeen, 0);
}

}  // namespace
