// SPDX-License-Identifier: MIT
// Image tags and the loader: the tag grammar, the cache, every kind of
// source (loose files, archive members, extracted members), JPEG, PNG
// through a plug-in registration, masks, text sprites and the failures.
#include <cstdio>
#include <filesystem>

#include "archive/codecs.h"
#include "engine/graphics/image_decoders.h"
#include "engine/core/variables.h"
#include "platform/fonts.h"
#include "tests/graphics/encoders.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/graphics/hostile_pictures.h"

namespace velk::graphics::testing {
namespace {

using picture::Surface;
using picture::TransMode;

bool near(Rgb a, Rgb b, int tolerance) {
    // The subtraction is done in int, so 20 - 200 gives -180 and not a wrapped byte. The tolerance
    // is inclusive and applies to each channel by itself.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Two flat halves: JPEG keeps flat 8x8 blocks almost exactly.
Surface twoHalves() {
    // The edge at column 16 lies on a block border even where colour is stored at half resolution
    // in 16 pixel units, so no block mixes the two colours.
    return makePicture(32, 16, [](int x, int) { return x < 16 ? Rgb{200, 40, 90} : Rgb{20, 160, 240}; });
}

class LoaderTest : public GraphicsFixture {
protected:
    void SetUp() override {
        // The base fixture has to come first: writePicture needs the engine's files and the
        // scratch folder.
        GraphicsFixture::SetUp();
        // 12 x 2, every column its own colour.
        writePicture("x.bmp", makePicture(12, 2, [](int x, int y) {
                         return Rgb{static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(y), 5};
                     }));
    }
};

struct TagCase {
    std::string tag;
    TransMode mode;
    int cells;
    // -1 when the times stand in list, and kStillCellTime when the tag asks for animation 3.
    int cellTime;
    // One time per cell, or empty when a single time holds for all cells.
    std::vector<int> list;
    int animation;
    // Width of the picture part of one cell; the mask half of an alpha picture is not counted.
    int cellWidth;
};

TEST_F(LoaderTest, TagsSetModeCellsTimesAndAnimation) {
    // The list of times is fitted to the cell count: <100> for three cells becomes 100, 100, 100,
    // and <7,8,9> for two cells is cut to 7, 8. A cell count of 0 is taken as 1.
    const TagCase cases[] = {
        {"x.bmp", TransMode::leftup, 1, 0, {}, 0, 12},
        {":a;x.bmp", TransMode::alpha, 1, 0, {}, 0, 6},
        {":c;x.bmp", TransMode::copy, 1, 0, {}, 0, 12},
        {": \t r;x.bmp", TransMode::rightup, 1, 0, {}, 0, 12},
        {":c/3,100,0;x.bmp", TransMode::copy, 3, 100, {}, 0, 4},
        {":c/3,100,3;x.bmp", TransMode::copy, 3, kStillCellTime, {}, 3, 4},
        {":l/3,160,2;x.bmp", TransMode::leftup, 3, 160, {}, 2, 4},
        {":a/2,50,1;x.bmp", TransMode::alpha, 2, 50, {}, 1, 3},
        {":/2,50,1;x.bmp", TransMode::leftup, 2, 50, {}, 1, 6},
        {":c/2,<100,300>,0;x.bmp", TransMode::copy, 2, -1, {100, 300}, 0, 6},
        {":c/3,<100>,0;x.bmp", TransMode::copy, 3, -1, {100, 100, 100}, 0, 4},
        {":c/2,<7,8,9>,2;x.bmp", TransMode::copy, 2, -1, {7, 8}, 2, 6},
        {":c/0,10,0;x.bmp", TransMode::copy, 1, 10, {}, 0, 12},
    };
    for (const TagCase& c : cases) {
        // A new surface for each tag, so no setting can be left over from the case before.
        Surface s;
        loadImage(e, s, velk::testing::cp932(c.tag));
        ASSERT_FALSE(s.empty()) << c.tag;
        EXPECT_EQ(s.transMode, c.mode) << c.tag;
        EXPECT_EQ(s.cells, c.cells) << c.tag;
        EXPECT_EQ(s.cellTime, c.cellTime) << c.tag;
        EXPECT_EQ(s.cellTimeList, c.list) << c.tag;
        EXPECT_EQ(static_cast<int>(s.animationMode), c.animation) << c.tag;
        // The 12 columns are divided by the cells and, in alpha mode, halved for the mask:
        // ":a/2,50,1" gives 12 / 2 / 2 = 3.
        EXPECT_EQ(s.cellWidth(), c.cellWidth) << c.tag;
        EXPECT_EQ(s.cell, 0) << c.tag;
        EXPECT_EQ(s.alpha, -1) << c.tag;
        // The name keeps the whole tag, not just the file name; a later load compares against it.
        EXPECT_EQ(s.name, c.tag) << c.tag;
    }
}

TEST_F(LoaderTest, KeyColoursAndTheDefaultMode) {
    Surface s;
    loadImage(e, s, ":#ff00ff;x.bmp");
    EXPECT_EQ(s.transMode, TransMode::keyColor);
    EXPECT_EQ(std::make_tuple(s.keyRed, s.keyGreen, s.keyBlue), std::make_tuple(255, 0, 255));
    loadImage(e, s, ":!12/2,5,0;x.bmp");
    EXPECT_EQ(s.transMode, TransMode::keyColor);
    // The number after ! is kept as a colour table index, and the cell part may follow it as after
    // any mode letter.
    EXPECT_EQ(s.keyIndex, 12);
    EXPECT_EQ(s.cells, 2);

    for (auto [word, mode] : {std::pair{"copy", TransMode::copy}, std::pair{"alpha", TransMode::alpha},
                              std::pair{"leftup", TransMode::leftup}}) {
        run(std::string("transmode ") + word, true);
        // It has to be a new surface: one that already holds "x.bmp" would count as loaded and
        // keep its old mode.
        Surface plain;
        loadImage(e, plain, "x.bmp");
        EXPECT_EQ(plain.transMode, mode) << word;
    }
    // The boot cycle brings the default back.
    run("transmode copy", true);
    // The loop ended on leftup, which is also the boot default, so the mode was moved to copy
    // first; otherwise the reset would show nothing.
    resetGraphicsBoot(e);
    Surface plain;
    loadImage(e, plain, "x.bmp");
    EXPECT_EQ(plain.transMode, TransMode::leftup);
    expectError([&] { run("transmode bogus", true); }, "構文エラー", "不正な命令\"transmode\"です。");
}

TEST_F(LoaderTest, MalformedTagsAreReported) {
    // Among the faults are a missing semicolon, a missing time or animation number, a list without
    // its closing bracket, and a bare colon.
    const char* tagErrors[] = {":c/3,100",  ":a x.bmp",         ":c/3;x.bmp",        ":c/2,<100,200;x.bmp",
                               ":c/2,100;x.bmp", ":s/10;#ffffffab", ":s/10,10,2#ffffffab", ":"};
    for (const char* tag : tagErrors) {
        Surface s;
        expectError([&] { loadImage(e, s, tag); }, "タグエラー", "タグの指定がおかしいです。");
    }
    Surface s;
    // A text sprite without a colour has its own title and message, apart from the general tag
    // error.
    expectError([&] { loadImage(e, s, ":sabc"); }, "エラー", "画像タグ:sの次は色指定#rrggbbです。");
    // The size part is well formed here, so the parser gets past it and fails on the colour.
    expectError([&] { loadImage(e, s, ":s/10,10,2;abc"); }, "エラー", "画像タグ:sの次は色指定#rrggbbです。");
}

TEST_F(LoaderTest, SameTagIsReadOnceAndRewinds) {
    Surface s;
    loadImage(e, s, ":a;x.bmp");
    const picture::PixelBytes first = s.bits;
    s.cell = 1;
    s.alpha = 77;
    // The file changes while the tag stays the same, so unchanged pixels prove that it was not
    // opened again.
    writePicture("x.bmp", solid(12, 2, Rgb{1, 1, 1}));
    loadImage(e, s, ":a;x.bmp");
    EXPECT_EQ(s.bits, first);  // not read again
    EXPECT_EQ(s.cell, 0);
    // Loading the same tag rewinds the cell but leaves alpha alone; only a load under another tag,
    // below, puts alpha back to -1.
    EXPECT_EQ(s.alpha, 77);
    loadImage(e, s, ":c;x.bmp");  // another tag: read again
    EXPECT_EQ(pixelOf(s, 0, 0), (Rgb{1, 1, 1}));
    EXPECT_EQ(s.alpha, -1);
    // Anything drawn into the surface forgets the tag.
    s.fillRect(0, 0, 1, 1, 0);
    writePicture("x.bmp", solid(12, 2, Rgb{2, 2, 2}));
    // The tag is the one loaded last, so the new colour can only appear because fillRect dropped
    // the name.
    loadImage(e, s, ":c;x.bmp");
    EXPECT_EQ(pixelOf(s, 5, 1), (Rgb{2, 2, 2}));
}

TEST_F(LoaderTest, MissingFilesAndTheSwitchesThatSilenceThem) {
    Surface s;
    expectError([&] { loadImage(e, s, "none.bmp"); }, "ロードエラー", "ファイルnone.bmpを開けません。");
    // The file opens but is cut off inside its header, which gives the load failure and not the
    // message for a missing file.
    writeBytes("bad.bmp", {'B', 'M', 0, 0});
    expectError([&] { loadImage(e, s, "bad.bmp"); }, "エラー", "ロード失敗!");
    writeBytes("x.xyz", {1, 2, 3});
    // An extension nobody handles is reported as a file that cannot be opened, though x.xyz
    // exists.
    expectError([&] { loadImage(e, s, "x.xyz"); }, "ロードエラー", "ファイルx.xyzを開けません。");

    e.images.noLoadError = true;
    loadImage(e, s, "none.bmp");
    EXPECT_TRUE(s.empty());
    // The switch covers missing files only; one that is there but cannot be decoded is still
    // reported.
    expectError([&] { loadImage(e, s, "bad.bmp"); }, "エラー", "ロード失敗!");
    // Turned off again so that the placeholder below comes from resetInProgress alone.
    e.images.noLoadError = false;

    // While the engine resets, a missing picture is a 2x2 black placeholder.
    e.images.settings.resetInProgress = true;
    loadImage(e, s, "none.bmp");
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(2, 2));
    EXPECT_EQ(pixelOf(s, 1, 1), (Rgb{0, 0, 0}));
}

TEST_F(LoaderTest, JpegModeRetriesWithTheJpgName) {
    const Surface halves = twoHalves();
    writeBytes("a.jpg", encodeJpeg(halves, false));
    run("jpegmode", true);
    Surface s;
    loadImageJpegRetry(e, s, "a.bmp");
    ASSERT_FALSE(s.empty());
    // The surface carries the name that was loaded in the end, not the one asked for.
    EXPECT_EQ(s.name, "a.jpg");
    EXPECT_TRUE(near(pixelOf(s, 3, 3), Rgb{200, 40, 90}, 3)) << pixelOf(s, 3, 3);
    // When the second try fails as well, the error shows the changed name with its tag.
    expectError([&] { loadImageJpegRetry(e, s, ":c;b.bmp"); }, "ロードエラー(JPEGMODE)", ":c;b.jpg");

    // The letters of the extension are replaced one by one, b by j, m by p and p by g, which is
    // why "a.mp" gives "a.pg". Upper case and names without an extension stay as they are.
    const std::pair<const char*, const char*> names[] = {
        {"a.bmp", "a.jpg"}, {":a/2,1,0;dir\\x.bmp", ":a/2,1,0;dir\\x.jpg"}, {"x.BMP", "x.BMP"},
        {"noext", "noext"}, {"a.b", "a.j"}, {"a.mp", "a.pg"}};
    for (auto [from, to] : names) EXPECT_EQ(jpegRetryName(from), to) << from;
}

TEST_F(LoaderTest, JpegColourAndGreyscale) {
    const Surface halves = twoHalves();
    writeBytes("c.jpg", encodeJpeg(halves, false));
    // The extension in capitals also checks that the decoder is chosen without regard to case.
    writeBytes("g.JPEG", encodeJpeg(halves, true));
    Surface s;
    loadImage(e, s, ":c;c.jpg");
    ASSERT_EQ(s.bitCount, 24);
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(32, 16));
    EXPECT_TRUE(near(pixelOf(s, 2, 2), Rgb{200, 40, 90}, 3)) << pixelOf(s, 2, 2);
    EXPECT_TRUE(near(pixelOf(s, 30, 14), Rgb{20, 160, 240}, 3)) << pixelOf(s, 30, 14);

    Surface g;
    loadImage(e, g, ":c;g.JPEG");
    ASSERT_EQ(g.bitCount, 8);
    // The picture is the same in each row, so the choice of row does not matter; column 2 lies in
    // the left half, whose green value 40 is what encodeJpeg writes as grey.
    const std::uint8_t left = g.bits[static_cast<std::size_t>(15) * g.stride + 2];
    EXPECT_NEAR(left, 40, 3);
    // The colour table is a grey ramp, so an index is also its brightness.
    EXPECT_EQ(g.colorTable[left], (picture::RgbQuad{left, left, left, 0}));
    // It draws through its grey colour table.
    Surface dst = solid(32, 16, Rgb{});
    blitSurface(e, g, dst, std::nullopt, 0, 0);
    EXPECT_EQ(pixelOf(dst, 2, 0), (Rgb{left, left, left}));

    // Damaged data is no picture.
    std::vector<std::uint8_t> cut = encodeJpeg(halves, false);
    cut.resize(cut.size() / 3);
    picture::DibBitmap bmp;
    decodeJpeg(cut, bmp);  // a cut stream decodes what it has or nothing: never more
    std::vector<std::uint8_t> junk(100, 0x55);
    EXPECT_FALSE(decodeJpeg(junk, bmp));
    // bmp may still hold what the cut stream gave, so a refused stream has to clear it too.
    EXPECT_TRUE(bmp.empty());
    EXPECT_FALSE(decodePng(junk, bmp));
}

TEST_F(LoaderTest, ProgressiveJpegsWithinTheBudgetLoad) {
    const Surface halves = twoHalves();
    for (const bool grey : {false, true}) {
        // The same name is written twice; writeBytes invalidates the engine's view of the folder
        // after each write, and the surface is new in each pass.
        writeBytes("p.jpg", encodeJpeg(halves, grey, 100, true));
        Surface s;
        loadImage(e, s, ":c;p.jpg");
        ASSERT_FALSE(s.empty()) << grey;
        EXPECT_EQ(std::make_tuple(s.width, s.height, s.bitCount), std::make_tuple(32, 16, grey ? 8 : 24));
        if (!grey) {
            EXPECT_TRUE(near(pixelOf(s, 2, 2), Rgb{200, 40, 90}, 3)) << pixelOf(s, 2, 2);
        }
    }
}

TEST_F(LoaderTest, HostilePicturesAreRefusedWithTheLoadFailure) {
    // Both switches are needed to reach the decoders: without the registration a PNG ends as a
    // file that cannot be opened, and without vka the archive members are not looked at.
    run("spi \"x.spi|png\"\nvka", true);
    for (const HostilePicture& h : hostilePictures()) {
        // The expected error is the same for each picture, so only this trace tells which one
        // failed.
        SCOPED_TRACE(h.what);
        if (h.archive.empty()) {
            writeBytes(h.name, h.file);
        } else {
            writeBytes("arc.vka", archiveBytes(h.archive));
        }
        Surface s;
        expectError([&] { loadImage(e, s, h.name); }, "エラー", "ロード失敗!");
        EXPECT_TRUE(s.empty());
    }
}

TEST_F(LoaderTest, ConvgifPutsAJpegAtTheTopLeftOfTheBackground) {
    writeBytes("c.jpg", encodeJpeg(twoHalves(), false));
    Surface& bg = e.screen.backgroundSurface;
    // A known colour shows which pixels the JPEG did not cover.
    bg.fill(0x010203);
    run("convgif \"c.jpg\"\nconvgif \"missing.jpg\"");
    // convgif draws into the existing surface and does not resize it to the 32 x 16 JPEG. The
    // second, missing file raises no error and leaves the first picture standing.
    EXPECT_EQ(std::make_pair(bg.width, bg.height), std::make_pair(640, 480));
    EXPECT_TRUE(near(pixelOf(bg, 1, 1), Rgb{200, 40, 90}, 3));
    EXPECT_TRUE(near(pixelOf(bg, 31, 15), Rgb{20, 160, 240}, 3));
    // Column 32 and row 16 are the first ones beyond the picture.
    EXPECT_EQ(pixelOf(bg, 32, 0), (Rgb{1, 2, 3}));
    EXPECT_EQ(pixelOf(bg, 0, 16), (Rgb{1, 2, 3}));
}

TEST_F(LoaderTest, PngIsServedThroughAPluginRegistration) {
    const Surface pic = makePicture(5, 3, [](int x, int y) { return Rgb{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 80), 9}; });
    writeBytes("p.PNG", encodePng(pic));
    Surface s;
    expectError([&] { loadImage(e, s, ":c;p.PNG"); }, "ロードエラー", "ファイルp.PNGを開けません。");
    run("spi \"other.spi|pic\"", true);
    // A registration for another extension does not help; it takes slot 0 all the same.
    expectError([&] { loadImage(e, s, ":c;p.PNG"); }, "ロードエラー", "ファイルp.PNGを開けません。");
    run("spi \"X.SPI|PNG\"", true);
    // Slot 1, because other.spi came first. Entries are stored in lower case, so "X.SPI|PNG"
    // serves p.PNG.
    EXPECT_EQ(e.images.settings.plugins[1].entry, "x.spi|png");
    loadImage(e, s, ":c;p.PNG");
    ASSERT_EQ(s.bitCount, 24);
    // PNG loses nothing, so the pixels are compared exactly, without near().
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixelOf(s, x, y), pixelOf(pic, x, y)) << x << "," << y;

    // Equal entries are not merged: each run takes a slot until the table is full, and the next
    // one is refused.
    for (int i = e.images.settings.pluginCount; i < kMaxImagePlugins; ++i) run("spi \"a.spi|abc\"", true);
    expectError([&] { run("spi \"a.spi|abc\"", true); }, "エラー", "SPI設定が多すぎます。");
}

TEST_F(LoaderTest, MaskTagsBuildAnAlphaPictureThatIsNotCached) {
    writePicture("pic.bmp", solid(4, 2, Rgb{9, 8, 7}));
    // The mask is larger than the 4 x 2 picture, to show that it is cut to size and not scaled.
    writePicture("mask.bmp", makePicture(6, 3, [](int x, int) { return Rgb{0, 0, static_cast<std::uint8_t>(x * 40)}; }));
    Surface s;
    loadImage(e, s, ":mmask.bmp;pic.bmp");
    EXPECT_EQ(s.transMode, TransMode::alpha);
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(8, 2));
    EXPECT_EQ(pixelOf(s, 3, 1), (Rgb{9, 8, 7}));
    // The mask half starts at column 4. Its column 3 holds 3 * 40 = 120, read straight from column
    // 3 of the file.
    EXPECT_EQ(pixelOf(s, 4 + 3, 1), (Rgb{0, 0, 120}));
    // With no name kept, the same tag is read afresh the next time.
    EXPECT_TRUE(s.name.empty());
    writePicture("pic.bmp", makePicture(8, 2, [](int, int) { return Rgb{1, 1, 1}; }));
    expectError([&] { loadImage(e, s, ":mmask.bmp/2,10,0;pic.bmp"); }, "エラー",
                "画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。");
    expectError([&] { loadImage(e, s, ":mnomask.bmp;pic.bmp"); }, "ロードエラー", "ファイルnomask.bmpを開けません。");
}

TEST_F(LoaderTest, ArchiveMembersOfEveryKind) {
    const Surface colour = makePicture(7, 5, [](int x, int y) { return Rgb{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 40), 77}; });
    const picture::DibBitmap colourBmp = colour.toBitmap();
    const std::vector<std::uint8_t> spb = archive::encodeSpb(colour.view());
    const std::vector<std::uint8_t> eightBit = velk::testing::makeBmp(6, 4, 8, 3);
    const std::vector<std::uint8_t> lzss = archive::encodeLzss(eightBit);
    const std::vector<std::uint8_t> jpeg = encodeJpeg(twoHalves(), false);
    // The five members cover the three storage kinds; t.spb is an SPB picture kept as a plain
    // stored file.
    writeBytes("arc.vka", archiveBytes({{"Pics\\A.bmp", archive::kindSpb, spb, 0},
                                        {"p8.bmp", archive::kindLzss, lzss, static_cast<std::uint32_t>(eightBit.size())},
                                        {"j.jpg", archive::kindStored, jpeg, static_cast<std::uint32_t>(jpeg.size())},
                                        {"raw.bmp", archive::kindStored, eightBit, static_cast<std::uint32_t>(eightBit.size())},
                                        {"t.spb", archive::kindStored, spb, static_cast<std::uint32_t>(spb.size())}}));
    Surface s;
    run("vka", true);
    // Other extensions are extracted into the temporary folder and removed
    // after decoding. (An error box removes the folder: this comes first.)
    loadImage(e, s, ":c;t.spb");
    EXPECT_EQ(pixelOf(s, 6, 4), pixelOf(colour, 6, 4));
    EXPECT_TRUE(std::filesystem::is_empty(shell::temporaryFolder(e)));

    // Stored as "Pics\A.bmp" and found as "pics/a.bmp": neither case nor the kind of slash
    // matters.
    loadImage(e, s, ":c;pics/a.bmp");
    ASSERT_EQ(std::make_pair(s.width, s.height), std::make_pair(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(pixelOf(s, x, y), pixelOf(colour, x, y));

    loadImage(e, s, ":c;P8.BMP");
    Surface expected;
    // The expected surface comes from the uncompressed bytes, so rows and colour table can be
    // compared whole with what the LZSS member gives.
    expected.adopt([&] {
        picture::DibBitmap b;
        b.loadMemory(eightBit);
        return b;
    }());
    EXPECT_EQ(s.bitCount, 8);
    EXPECT_EQ(s.bits, expected.bits);
    EXPECT_EQ(s.colorTable, expected.colorTable);

    loadImage(e, s, ":c;j.jpg");
    EXPECT_TRUE(near(pixelOf(s, 20, 5), Rgb{20, 160, 240}, 3));

    // A .bmp member must be compressed; the same bytes that load as p8.bmp are refused when merely
    // stored.
    expectError([&] { loadImage(e, s, "raw.bmp"); }, "エラー", "BMPが圧縮されていません");
    expectError([&] { loadImage(e, s, "none.bmp"); }, "エラー", "VKAアーカイブからファイルnone.bmpがみつかりません");
    e.images.noLoadError = true;
    // With the archive on, noLoadError alone does not silence a missing member; it only changes
    // the message. The load returns quietly, with an empty surface, once jpegMode is set too.
    expectError([&] { loadImage(e, s, "none.bmp"); }, "エラー", "ロード失敗!");
    e.images.jpegMode = true;
    loadImage(e, s, "none.bmp");
    EXPECT_TRUE(s.empty());
}

TEST_F(LoaderTest, WithoutTheArchiveSwitchOnlyLooseFilesCount) {
    // The expanded length 70 is 54 bytes of headers and two rows of 2 * 3 = 6 bytes, each padded
    // to 8.
    writeBytes("arc.vka", archiveBytes({{"a.bmp", archive::kindLzss, archive::encodeLzss(velk::testing::makeBmp(2, 2, 24)), 70}}));
    Surface s;
    // The member exists, but vka was not run, so the archive is not searched and the loose file is
    // reported missing.
    expectError([&] { loadImage(e, s, "a.bmp"); }, "ロードエラー", "ファイルa.bmpを開けません。");
}

TEST_F(LoaderTest, TextSpritesHaveOneCellPerColour) {
    Surface s;
    // Two colours make two cells; the text is passed in code page 932.
    const std::string tag = velk::testing::cp932(":s#ff0000#00ff00あいうえお");
    loadImage(e, s, tag);
    ASSERT_FALSE(s.empty());
    // Five characters of 26 at pitch 26: 130 pixels of picture and 130 of
    // mask per cell.
    EXPECT_EQ(std::make_tuple(s.width, s.height, s.cells), std::make_tuple(2 * 2 * 130, 26, 2));
    EXPECT_EQ(s.cellWidth(), 130);
    EXPECT_EQ(s.transMode, TransMode::alpha);
    EXPECT_EQ(s.cellTime, kStillCellTime);
    EXPECT_EQ(s.animationMode, AnimationMode::byCommand);
    EXPECT_EQ(s.name, tag);
    // Where the mask is clear the picture is black; the text is where the
    // mask is dark, in the cell's colour.
    bool anyInk = false;
    // Columns 0 to 129 are the red cell's picture, 130 to 259 its mask, and the green cell's
    // picture starts at 260.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < 130; ++x) {
            const Rgb mask = pixelOf(s, 130 + x, y);
            EXPECT_EQ(mask.r, mask.b);
            if (mask.b == 255) {
                EXPECT_EQ(pixelOf(s, x, y), (Rgb{})) << x << "," << y;
            }
            const Rgb second = pixelOf(s, 260 + x, y);
            // The second cell is drawn in pure green over black, so red has to be 0 throughout.
            EXPECT_EQ(second.r, 0);
            if (mask.b < 128 && pixelOf(s, x, y).r > 200) anyInk = true;
        }
    // Ink needs a Japanese face on the machine.
    if (e.text.fonts.openFont(e.images.textWindowFont.face).valid()) {
        EXPECT_TRUE(anyInk);
    }

    // A size in the tag; the text from a string variable.
    script::strVar(e, 3) = "ab c";
    loadImage(e, s, ":s/20,22,4;#ffffff$3");
    // Four half-width characters at a pitch of 20 + 4 = 24 take 4 * 24 / 2 = 48 pixels, doubled to
    // 96 by the mask; the height is the tag's 22.
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(2 * (4 * 24 / 2), 22));
    // Spacing that eats the glyphs leaves nothing to draw, and nothing to find again.
    loadImage(e, s, ":s/20,22,-30;#ffffffab");
    // A spacing of -30 on a width of 20 leaves a pitch of -10, so the sprite would have no width.
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.name.empty());
}

}  // namespace
}  // namespace velk::graphics::testing
