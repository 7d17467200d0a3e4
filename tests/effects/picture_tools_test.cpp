// SPDX-License-Identifier: MIT
// The picture tools end to end: the files they write in the game folder.
#include <gtest/gtest.h>


#include "tests/effects/effects_support.h"
#include "tests/support/read_file.h"

using velk::testing::errorBox;
using velk::testing::readFileString;
using velk::testing::runScenario;
using namespace velk::effects::testing;

namespace {

// Runs small scenarios that call the picture commands and compares the files they leave in the
// game folder with pixels or text worked out by hand. Each test puts its source pictures into the
// case, runs it to the end, checks the exit status and only then reads the output. The exit status
// comes first because a failed run may have written nothing.
velk::picture::Surface loadOut(const ScenarioResult& r, const std::string& name) {
    velk::picture::Surface s;
    velk::platform::GameFiles files;
    // A failed load does not stop the test here, so callers assert the size before they look at
    // pixels.
    EXPECT_TRUE(s.loadBmp(files, (r.gameDir / name).string())) << name;
    return s;
}

// The colour depends on the position, so a piece cut from the wrong place or with its axes swapped
// shows up as wrong pixels.
Rgb source(int x, int y) { return {x % 251, y % 241, (x * y) % 239}; }

TEST(PictureTools, BmpcutWritesOnePiecePerColumnAndRow) {
    // The second command asks for 0 columns: it must neither end the run with an error nor spoil
    // the pieces of the first.
    ScenarioCase c = game("bmpcut", "bmpcut \"p.bmp\",3,2\nbmpcut \"p.bmp\",0,2\nclick\n", "");
    c.files["p.bmp"] = bmp(300, 200, source);
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 3; ++k) {
            // The column comes before the row: _p.bmp21.bmp is column 2, row 1, and its top left
            // pixel is source(200, 100).
            const std::string name = "_p.bmp" + std::to_string(k) + std::to_string(j) + ".bmp";
            SCOPED_TRACE(name);
            const auto piece = loadOut(r, name);
            ASSERT_EQ(std::make_pair(piece.width, piece.height), std::make_pair(100, 100));
            EXPECT_EQ(countWrong(piece, [&](int x, int y) { return source(100 * k + x, 100 * j + y); }, name), 0);
        }
}

TEST(PictureTools, BmpcutNeedsItsCommas) {
    ScenarioCase c = game("bmpcutcomma", "bmpcut \"p.bmp\" 3,2\nclick\n", "");
    // The picture exists, so the missing comma is the only thing that can go wrong.
    c.files["p.bmp"] = bmp(30, 20, source);
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.stderrText.find(errorBox("構文エラー", "コンマが必要なところにコンマが有りません。")), std::string::npos)
        << r.stderrText;
}

TEST(PictureTools, ChainbmpAppendsPicturesLeftToRight) {
    // The missing picture adds no width and does not stop the chain, so the result is 10 + 20 + 5
    // = 35 wide.
    ScenarioCase c = game("chain", "chainbmp \"a.bmp\"\nchainbmp \"b.bmp\"\nchainbmp \"missing.bmp\"\nchainbmp \"c.bmp\"\nclick\n", "");
    c.files["a.bmp"] = bmp(10, 8, [](int, int) { return Rgb{255, 0, 0}; });
    c.files["b.bmp"] = bmp(20, 8, [](int, int) { return Rgb{0, 255, 0}; });
    c.files["c.bmp"] = bmp(5, 8, [](int x, int y) { return Rgb{x, y, 7}; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const auto out = loadOut(r, "out.bmp");
    ASSERT_EQ(std::make_pair(out.width, out.height), std::make_pair(35, 8));
    EXPECT_EQ(countWrong(out,
                         [](int x, int y) {
                             // The third picture starts at column 30, hence x - 30 to get back to
                             // its own columns.
                             return x < 10 ? Rgb{255, 0, 0} : x < 30 ? Rgb{0, 255, 0} : Rgb{x - 30, y, 7};
                         },
                         "out.bmp"),
              0);
}

TEST(PictureTools, GrptestCountsNeighbourDifferences) {
    struct Case {
        const char* name;
        int w, h;
        std::string want;  // after the title line
    };
    // Each colour byte is compared with the same one of the pixel before. The first pixel's three
    // bytes have none before them and count as 100; the rest differ by 0: 640 * 480 * 3 - 3 =
    // 921597, and 4 * 2 * 3 - 3 = 21. The first pixel of a later row does not start afresh, or the
    // small picture would have 100 = 6.
    const Case cases[] = {
        {"full", 640, 480, "0 = 921597\n100 = 3\n"},
        // A smaller picture: only its own bytes are read.
        {"small", 4, 2, "0 = 21\n100 = 3\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScenarioCase c = game(k.name, "grptest \"g.bmp\"\nclick\n", "");
        c.files["g.bmp"] = bmp(k.w, k.h, [](int, int) { return Rgb{100, 100, 100}; });
        ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(readFileString(r.gameDir / "out.txt"), velk::testing::toCp932("\"g.bmp\" 解析結果\n") + k.want);
    }
}

TEST(PictureTools, Bw2aWritesTheAlphaPictureIntoOut) {
    // The first command reads a picture on black and one on white; the second gets only the one on
    // black.
    ScenarioCase c = game("bw2a", "bw2a \"pair\"\nbw2a2 \"solo\"\nclick\n", "");
    // Opaque grey in the middle column, transparent at both sides.
    c.files["pair_b.bmp"] = bmp(3, 2, [](int x, int) { return x == 1 ? Rgb{90, 90, 90} : Rgb{0, 0, 0}; });
    c.files["pair_w.bmp"] = bmp(3, 2, [](int x, int) { return x == 1 ? Rgb{90, 90, 90} : Rgb{255, 255, 255}; });
    c.files["solo_b.bmp"] = bmp(2, 1, [](int x, int) { return x == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0}; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const auto pair = loadOut(r, "out/pair.bmp");
    // The clear side columns are gone. The one column left is followed by its mask, which makes 2
    // wide; a mask of 0 is opaque, as the grey is the same on black and on white.
    ASSERT_EQ(std::make_pair(pair.width, pair.height), std::make_pair(2, 2));
    EXPECT_EQ(pixelOf(pair, 0, 0), (Rgb{90, 90, 90}));
    EXPECT_EQ(pixelOf(pair, 1, 0), (Rgb{0, 0, 0}));
    // On pure white the white pixel is opaque, the black one transparent.
    const auto solo = loadOut(r, "out/solo.bmp");
    // Here the clear column stays: two columns of colour, then two of mask. White on black equals
    // pure white, so its mask is 0; black differs by 255, so its mask is 255.
    ASSERT_EQ(std::make_pair(solo.width, solo.height), std::make_pair(4, 1));
    EXPECT_EQ(pixelOf(solo, 2, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelOf(solo, 3, 0), (Rgb{255, 255, 255}));
}

}  // namespace
