// SPDX-License-Identifier: MIT
// Printing text: the pictures it makes, where the next character goes, and
// the errors of text that does not fit.
#include <gtest/gtest.h>

#include <algorithm>

#include "picture/surface.h"
#include "platform/encoding.h"
#include "platform/fonts.h"
#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

// "34,16" as the text line "%1，%2" prints it.
std::string fullWidth(const std::string& ascii) {
    static const char* digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    for (char c : ascii) out += (c >= '0' && c <= '9') ? digits[c - '0'] : std::string("，");
    return out;
}

// Prints `line`, then the pixel position of the next cell.
std::string positionAfter(const std::string& line, const std::string& define = "") {
    ScenarioResult r = runScenario(game("position", line + "\ngetcursorpos %1,%2\n%1，%2@\n", "", define));
    for (const std::string& t : r.traceLines("text "))
        if (t.size() > 5 && t.back() == '@' && t.find("，") != std::string::npos) return t.substr(5, t.size() - 6);
    return "(none) " + r.stderrText;
}

// The screen under a window of colour `window` over a grey (#808080)
// background: each channel multiplied, T(128, c).
Picture windowOverGrey(std::uint32_t window) {
    Picture p = blackPicture(640, 480);
    const std::uint8_t bgr[3] = {static_cast<std::uint8_t>(128 * (window & 0xFF) / 255),
                                 static_cast<std::uint8_t>(128 * ((window >> 8) & 0xFF) / 255),
                                 static_cast<std::uint8_t>(128 * ((window >> 16) & 0xFF) / 255)};
    for (std::size_t i = 0; i < p.bgr.size(); ++i) p.bgr[i] = bgr[i % 3];
    return p;
}

TEST(PrintedText, DefaultWindowMatchesTheReferenceRenderer) {
    ScenarioResult r =
        runScenario(game("default-window", "bg #808080,1\nあいAB@\n", "wait 1000\nscreenshot shot\n"));
    Picture expected = windowOverGrey(0x999999);
    ReferenceStyle style;
    drawReferenceUnit(expected, "あ", 8, 16, 0xFFFFFF, style);
    drawReferenceUnit(expected, "い", 34, 16, 0xFFFFFF, style);
    drawReferenceUnit(expected, "AB", 60, 16, 0xFFFFFF, style);
    std::string where;
    EXPECT_EQ(comparePictures(expected, readScreenshot(r, "shot"), where), 0) << where;
}

TEST(PrintedText, SetwindowColoursAndLinksMatchTheReferenceRenderer) {
    ScenarioResult r = runScenario(game(
        "setwindow-colours",
        "bg #808080,1\nsetwindow 20,40,10,5,20,20,2,4,0,0,0,#c08040,0,0,639,479\n#ff8000オレ<1リンク>ン\n#4080ffあ@\n",
        "wait 1000\nscreenshot shot\n", "linkcolor 0,255,0\n"));
    Picture expected = windowOverGrey(0xC08040);
    ReferenceStyle style;
    style.glyphWidth = style.glyphHeight = 20;
    style.bold = style.shadow = false;
    const struct {
        const char* unit;
        std::uint32_t color;
    } row[] = {{"オ", 0xFF8000}, {"レ", 0xFF8000}, {"リ", 0x00FF00}, {"ン", 0x00FF00}, {"ク", 0x00FF00}, {"ン", 0xFF8000}};
    for (int i = 0; i < 6; ++i) drawReferenceUnit(expected, row[i].unit, 20 + 22 * i, 40, row[i].color, style);
    drawReferenceUnit(expected, "あ", 20, 64, 0x4080FF, style);
    std::string where;
    EXPECT_EQ(comparePictures(expected, readScreenshot(r, "shot"), where), 0) << where;
}

TEST(PrintedText, NextCellFollowsUnitsSpacesAndLineBreaking) {
    const std::string twentyTwo = "一二三四五六七八九十一二三四五六七八九十一二";
    const struct {
        std::string line;
        std::string position;
    } cases[] = {
        {"あいう/", "86,16"},             // no line end after "/"
        {"あいう", "8,44"},               // the line end moves to the next row
        {"あ い\tう/", "86,16"},          // blanks take no cell
        {"あaB/", "60,16"},               // two half-width characters share a cell
        {"あa@b@/", "86,16"},             // "@" as a second byte is printed, not obeyed
        {"あa", "34,16"},                 // the odd last byte is dropped, with no line end
        {"!xyあ/", "60,16"},              // "!" before another letter is dropped
        {twentyTwo + "あ。/", "60,44"},   // 。 may not begin a row: あ goes with it
        {twentyTwo + "「あ/", "60,44"},   // 「 may not end a row
        {twentyTwo + "あい/", "34,44"},   // the 23rd character fills the row
        {"あ/\nbr", "8,44"},
        {"あ\nい/\ntextclear", "8,16"},
        {"locate 5,3\nあ/", "164,100"},
    };
    for (const auto& c : cases) EXPECT_EQ(positionAfter(c.line), fullWidth(c.position)) << c.line;
}

TEST(PrintedText, TextThatDoesNotFitStopsTheEngine) {
    const struct {
        std::string body;
        std::string title;
        std::string message;
    } cases[] = {
        {"setwindow 8,16,23,16,26,26,0,2,0,1,1,#999999,0,0,100,479\nあいうえ@\n", "エラー！", "文字がウィンドウからはみ出ました"},
        {"setwindow 8,16,23,2,26,26,0,2,0,1,1,#999999,0,0,639,479\nあ\nい\n", "エラー", "文字が枠をはみ出してしまいました。"},
        {"あ/い\n", "エラー", "表示文中の、/の次は改行文字でなければなりません。"},
        {"textmode 0\nあ\n", "エラー！", "textmodeが非表示設定なのに文字を書こうとしました。"},
        {"setwindow 8,16,-1,16,26,26,0,2,0,1,1,#999999,0,0,639,479\n", "エラー", "setwindowの縦横文字数指定が間違っています。"},
        // Numbers near the largest int: the cell and its edges are worked
        // out without overflow, and lie outside the window.
        {"setwindow 2147483647,16,23,16,26,26,0,2,0,1,1,#999999,0,0,639,479\nあ@\n", "エラー！", "文字がウィンドウからはみ出ました"},
        {"setwindow 8,16,23,16,2147483647,26,0,2,0,1,1,#999999,0,0,639,479\nあ@\n", "エラー！", "文字がウィンドウからはみ出ました"},
        {"setwindow 8,16,23,16,26,26,2147483647,2,0,1,1,#999999,0,0,639,479\nあい@\n", "エラー！", "文字がウィンドウからはみ出ました"},
        {"setwindow 8,-2147483647,23,16,26,26,0,2147483647,0,1,1,#999999,0,0,639,479\nあ\nい@\n", "エラー！", "文字がウィンドウからはみ出ました"},
        {"getcursorpos 1,%2\n", "構文エラー", "getcurposの第１，２引数は数字変数です。"},
        {"getnextline %1,$2\n", "構文エラー", "getnextlineの第１，２引数は数字変数です。"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("text-error", c.body));
        EXPECT_EQ(r.exitStatus, 1) << c.body;
        EXPECT_TRUE(r.traced("error " + c.title + " " + c.message)) << c.body << "\n" << r.stderrText;
    }
}

TEST(PrintedText, AWindowImageGivesTheWindowItsSize) {
    // A 100x100 window: a character in the fourth column would reach x 112.
    ScenarioCase c = game("window-image", "setwindow 8,16,23,16,26,26,0,2,0,1,1,\":c;win.bmp\",0,0\nあい/\ngetcursorpos %1,%2\n%1，%2@\n", "click\n");
    velk::picture::DibBitmap b;
    b.create(100, 100, 24);
    std::vector<std::uint8_t> bytes = b.encode();
    c.files["win.bmp"] = std::string(bytes.begin(), bytes.end());
    ScenarioResult r = runScenario(c);
    // Two characters fit; the fourth of the next line does not.
    EXPECT_TRUE(r.traced("text ６０，１６@")) << r.stderrText;
    EXPECT_TRUE(r.traced("error エラー！ 文字がウィンドウからはみ出ました"));
}

TEST(PrintedText, FontChoicesTakeEffectAtTheNextPage) {
    const std::vector<std::string> faces = velk::platform::listFixedPitchJapaneseFonts();
    auto mincho = std::find_if(faces.begin(), faces.end(), [](const std::string& f) {
        return velk::platform::cp932ToUtf8(f).find("明朝") != std::string::npos ||
               velk::platform::cp932ToUtf8(f).find("Mincho") != std::string::npos;
    });
    if (mincho == faces.end()) GTEST_SKIP() << "no fixed-pitch mincho face installed";
    const std::string face = velk::platform::cp932ToUtf8(*mincho);
    const struct {
        std::string body;
        std::string input;
    } cases[] = {
        {"setfont \"" + face + "\"\nあ/\ntextclear\nい@\n", "wait 1000\nscreenshot shot\n"},
        {"wait 10\nあ/\ntextclear\nい@\n", "menu " + std::to_string(mincho - faces.begin()) + "\nwait 1000\nscreenshot shot\n"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("font", "bg #808080,1\n" + c.body, c.input));
        Picture expected = windowOverGrey(0x999999);
        ReferenceStyle style;
        style.faceUtf8 = face;
        drawReferenceUnit(expected, "い", 8, 16, 0xFFFFFF, style);
        std::string where;
        EXPECT_EQ(comparePictures(expected, readScreenshot(r, "shot"), where), 0) << c.body << where;
    }
}

TEST(PrintedText, TextModeZeroSkipsWaitsAndAnEmptyWindowPrintsNothing) {
    ScenarioResult hidden = runScenario(game("textmode0", "textmode 0\n@\\\ntextmode 1\nあ@\n", "click\n"));
    EXPECT_EQ(hidden.traceLines("wait ").size(), 1u);

    // x2 left of x1: every text line is passed over, waits included.
    ScenarioResult empty = runScenario(
        game("empty-window", "setwindow 8,16,23,16,26,26,0,2,0,1,1,#999999,100,0,50,479\nあ@\nclick\n", "click\n"));
    EXPECT_TRUE(empty.traceLines("wait ").size() == 1u && empty.traced("wait click"));
    EXPECT_TRUE(empty.traced("text あ@"));
}

TEST(PrintedText, TextonEndsTheCurrentLineAndGetnextlineNamesTheNextRow) {
    EXPECT_EQ(positionAfter("あ/\ntexton"), fullWidth("8,44"));
    ScenarioResult r = runScenario(game("nextline", "あ/\ngetnextline %1,%2\n%1，%2@\n", "click\n"));
    EXPECT_TRUE(r.traced("text " + fullWidth("8,44") + "@"));
}

}  // namespace
