// SPDX-License-Identifier: MIT
// A game keeps to its own folder: every name a scenario gives for a file it
// reads, writes or removes stays inside the game folder, whatever the path
// trick (a climb with `..`, either separator, an absolute path, a link that
// points out), while names and links inside the folder keep working.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/harness/scenario_case.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;
using velk::testing::readFileString;
using velk::testing::runScenario;
using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;
using velk::testing::toCp932;

TEST(Confinement, NoPathTrickReachesOutsideTheGameFolder) {
    const fs::path root = velk::testing::caseRoot() / ("confined-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path game = root / "game";
    fs::create_directories(game / "sub");
    // The player's files beside the game, each the target of one trick.
    const char* victims[] = {"victim1.txt", "victim2.txt", "victim3.txt", "victim4.txt", "victim5.txt"};
    for (const char* v : victims) std::ofstream(root / v) << "the player's own";
    std::ofstream(root / "secret.ini") << "[s]\nk=the player's secret\n";
    std::ofstream(game / "real.ini") << "[s]\nk=the game's own\n";
    fs::create_symlink("../victim3.txt", game / "outlink.txt");
    fs::create_directory_symlink("..", game / "outdir");
    fs::create_symlink("../secret.ini", game / "outlink.ini");
    fs::create_symlink("real.ini", game / "inlink.ini");

    const std::string abs = root.string();
    const std::string scenario =
        "*define\ngame\n*start\n"
        "filecreate \"../made1.txt\"\n"                  // a climb
        "filecreate \"" + abs + "/made2.txt\"\n"         // an absolute path
        "fileremove \"..\\victim1.txt\"\n"               // the other separator
        "fileremove \"sub/../../victim2.txt\"\n"         // a climb past a folder inside
        "filecreate \"outlink.txt\"\n"                   // a link to a file outside
        "fileremove \"outdir/victim4.txt\"\n"            // a link to a folder outside
        "fileremove \"OUTDIR\\victim5.txt\"\n"           // the same in other letter case
        "getini $0,\"../secret.ini\",\"s\",\"k\"\n"
        "getini $1,\"outlink.ini\",\"s\",\"k\"\n"
        "getini $2,\"inlink.ini\",\"s\",\"k\"\n"         // a link inside the folder
        "filecreate \"sub/inside.txt\"\n"
        "「$0」「$1」「$2」@\nend\n";
    std::ofstream(game / "0.txt", std::ios::binary) << toCp932(scenario);

    ScenarioCase c;
    c.name = "confined";
    c.gameDir = game;
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text 「」「」「the game's own」@")) << "only the game's own ini is read";
    for (const char* v : victims) EXPECT_EQ(readFileString(root / v), "the player's own") << v;
    EXPECT_FALSE(fs::exists(root / "made1.txt"));
    EXPECT_FALSE(fs::exists(root / "made2.txt"));
    EXPECT_TRUE(fs::exists(game / "sub" / "inside.txt")) << "a name inside the folder still works";
    EXPECT_EQ(r.traceLines("refused").size(), 9u) << "each refusal is traced";
    EXPECT_TRUE(r.traced("refused ../made1.txt")) << "the trace names what was refused";
    fs::remove_all(root);
}

}  // namespace
