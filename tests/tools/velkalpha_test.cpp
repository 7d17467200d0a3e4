// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "picture/surface.h"
#include "tests/support/files.h"
#include "tools/run_tool.h"

namespace velk::picture {
namespace {

using velk::testing::namesIn;
using velk::testing::quoted;
using velk::testing::runTool;
using velk::testing::ScratchFolder;
namespace fs = std::filesystem;

const std::string kVelkalpha = VELKALPHA_PATH;

void savePicture(const fs::path& file, int w, int h, std::uint32_t rgb) {
    Surface s;
    s.create(w, h);
    s.fill(rgb);
    platform::GameFiles files;
    ASSERT_TRUE(s.saveBmp(files, file.string()));
}

TEST(Velkalpha, ConvertsOnlyPairsWithALowerCaseB) {
    ScratchFolder scratch;
    platform::GameFiles files;
    const fs::path dir = scratch.path() / "pics";
    fs::create_directories(dir);
    // a: black on black / white on white around a grey middle column.
    Surface black, white;
    black.create(3, 2);
    white.create(3, 2);
    white.fill(0xFFFFFF);
    black.fillRect(1, 0, 2, 2, 0x808080);
    white.fillRect(1, 0, 2, 2, 0x808080);
    ASSERT_TRUE(black.saveBmp(files, (dir / "a_b.bmp").string()));
    ASSERT_TRUE(white.saveBmp(files, (dir / "a_w.bmp").string()));
    savePicture(dir / "b_B.bmp", 2, 2, 0x101010);
    savePicture(dir / "c.bmp", 2, 2, 0x202020);
    // Only a _b picture: converted against white.
    savePicture(dir / "solo_b.BMP", 2, 2, 0xFFFFFF);

    for (int round = 0; round < 2; ++round) {  // the second run replaces out/a.bmp
        const auto run = runTool(kVelkalpha, quoted(dir.string()));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("フォルダ" + dir.string() +
                               "の直下のファイル名末尾が_b.bmp,_w.bmpのファイルをVelkのα値形式に変換します。"),
                  std::string::npos);
        EXPECT_NE(run.out.find("終了しました。"), std::string::npos);
        // Told, as the only pair without its partner.
        EXPECT_EQ(run.err, "solo_w.bmpがないため、白地の絵を真っ白として変換します。\n");
    }
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(dir / "out")) written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a.bmp", "solo.bmp"}));

    files.invalidate();  // the tool wrote out/ behind its back
    Surface a;
    ASSERT_TRUE(a.loadBmp(files, (dir / "out" / "a.bmp").string()));
    EXPECT_EQ(a.width, 2);  // one column each side trimmed: picture and mask of one column
    EXPECT_EQ(a.height, 2);
    EXPECT_EQ(a.pixel(0, 0)[0], 0x80);
    EXPECT_EQ(a.pixel(1, 0)[0], 0);  // opaque

    Surface solo;
    ASSERT_TRUE(solo.loadBmp(files, (dir / "out" / "solo.bmp").string()));
    EXPECT_EQ(solo.pixel(2, 0)[0], 0);  // pure white on black equals white: opaque
}

TEST(Velkalpha, TheLongestPictureNameIsConverted) {
    // NAME_b.bmp of 255 bytes, the longest file name: out/NAME.bmp has 253,
    // and no longer name may be used while it is written.
    ScratchFolder scratch;
    const std::string base(249, 'p');
    savePicture(scratch.path() / (base + "_b.bmp"), 2, 2, 0x405060);
    const auto run = runTool(kVelkalpha, quoted(scratch.path().string()));
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(namesIn(scratch.path() / "out"), std::vector<std::string>{base + ".bmp"});
}

TEST(Velkalpha, MissingFolderAndCommandLine) {
    ScratchFolder scratch;
    const auto run = runTool(kVelkalpha, quoted((scratch.path() / "none").string()));
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find("フォルダ" + (scratch.path() / "none").string() + "が見つかりません。\nエラーです！終了します。\n"),
              std::string::npos)
        << run.out;
    savePicture(scratch.path() / "a_b.bmp", 2, 2, 0);
    const auto file = runTool(kVelkalpha, quoted((scratch.path() / "a_b.bmp").string()));
    EXPECT_NE(file.exitCode, 0);
    EXPECT_NE(file.out.find((scratch.path() / "a_b.bmp").string() + "はフォルダではありません。\nエラーです！終了します。\n"),
              std::string::npos)
        << file.out;
    fs::remove(scratch.path() / "a_b.bmp");
    EXPECT_EQ(runTool(kVelkalpha, "--help").exitCode, 0);
    EXPECT_EQ(runTool(kVelkalpha, "").exitCode, 2);

    // A folder without pairs still prints both messages, and says why
    // nothing was made.
    const auto empty = runTool(kVelkalpha, quoted(scratch.path().string()));
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_NE(empty.out.find("終了しました。"), std::string::npos);
    EXPECT_EQ(empty.err, "ファイル名末尾が_b.bmpのファイルがありません。\n");
}

}  // namespace
}  // namespace velk::picture
