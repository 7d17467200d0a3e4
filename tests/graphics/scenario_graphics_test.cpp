// SPDX-License-Identifier: MIT
// Pictures end to end: small games run by the engine program, headless; the
// screenshots are compared with pictures computed here from the blend
// formula.
#include <gtest/gtest.h>

#include <functional>

#include "archive/codecs.h"
#include "picture/surface.h"
#include "tests/graphics/encoders.h"
#include "tests/graphics/hostile_pictures.h"
#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"
#include "tests/support/pictures.h"

using velk::testing::errorBox;
using velk::testing::runScenario;
using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;
using namespace velk::testing;

namespace {

// The expected picture is built pixel by pixel from the same functions that fill the game's files,
// so no stored reference image is needed. The screenshot has to match it exactly, with no
// tolerance.
TEST(GraphicsScenario, ScreenshotOfASceneEqualsTheFormula) {
    // Background gradient; an alpha standing picture in the centre; a
    // key-colour sprite at alpha 100 in front; a copy sprite behind.
    const auto background = [](int x, int y) { return Rgb{x % 256, y % 256, (x + y) % 256}; };
    const auto face = [](int x, int y) { return Rgb{200, 40 + y, 10 + x}; };
    const auto faceMask = [](int x, int) { return x * 12; };  // 0 opaque .. 228
    const Rgb key{255, 0, 255}, ink{0, 250, 20}, back{90, 90, 90};
    // The sprites only mark; the cl that follows shows them. The screenshot
    // is taken during the timed wait, before any text window appears.
    ScenarioCase c = game("scene",
                          "bg \"bg.bmp\",1\n"
                          "ld c,\":a;face.bmp\",1\n"
                          "lsp 200,\":c;back.bmp\",300,400\n"
                          "lsp 3,\":#ff00ff;key.bmp\",310,455,100\n"
                          "cl r,1\nwait 100\n@\n",
                          "screenshot scene\n");
    c.files["bg.bmp"] = bmp(640, 480, background);
    // The file is twice as wide as the picture shown: columns 0-19 hold the colours and columns
    // 20-39 the mask for the same pixels. The mask is read at x - 20, so file column 25 gives mask
    // 60 for picture column 5, which is drawn at alpha 255 - 60 = 195.
    c.files["face.bmp"] = bmp(40, 20, [&](int x, int y) {
        return x < 20 ? face(x, y) : Rgb{0, 0, faceMask(x - 20, y)};
    });
    c.files["back.bmp"] = bmp(50, 50, [&](int, int) { return back; });
    // A checkerboard: where x + y is odd the pixel has the key colour and must let the scene
    // through, where it is even the ink is blended. Both kinds therefore occur in every row and
    // column.
    c.files["key.bmp"] = bmp(8, 8, [&](int x, int y) { return (x + y) % 2 ? key : ink; });
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    velk::picture::Surface shot = screenshot(r, "scene");
    // The size is asserted, not just expected, because the loops below read all 640 x 480 pixels
    // of the shot.
    ASSERT_EQ(std::make_pair(shot.width, shot.height), std::make_pair(640, 480));

    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // From here `want` is built back to front, and each blend takes the result so far as
            // what lies beneath it. Moving the steps around would change the overlap of the
            // standing picture and sprite 3.
            Rgb want = background(x, y);
            if (x >= 300 && x < 350 && y >= 400 && y < 450) want = back;
            // The standing picture: 20 wide at 320 - 10, bottom on 480.
            if (x >= 310 && x < 330 && y >= 460) {
                const int m = faceMask(x - 310, y - 460);
                want = blend(face(x - 310, y - 460), want, 255 - m);
            }
            // The sprite covers rows 455 to 462. Rows 455-459 blend over the plain background,
            // rows 460-462 over the already blended standing picture, so this has to be the last
            // step.
            if (x >= 310 && x < 318 && y >= 455 && y < 463 && (x - 310 + y - 455) % 2 == 0) want = blend(ink, want, 100);
            // `wrong` counts every mismatch, but only the first four are printed, so a badly
            // broken picture does not flood the log.
            if (pixelOf(shot, x, y) != want && ++wrong < 5)
                ADD_FAILURE() << x << "," << y << " is " << pixelOf(shot, x, y).r << " " << pixelOf(shot, x, y).g << " "
                              << pixelOf(shot, x, y).b << ", want " << want.r << " " << want.g << " " << want.b;
        }
    EXPECT_EQ(wrong, 0);
}

// Two games that differ only in the `spwait` line are timed. Subtracting one from the other
// cancels start-up, loading and the time the text takes.
TEST(GraphicsScenario, SpwaitHoldsTheScenarioForOnePass) {
    const std::string cells = bmp(12, 4, [](int x, int) { return x < 4 ? Rgb{255, 0, 0} : x < 8 ? Rgb{0, 255, 0} : Rgb{0, 0, 255}; });
    ScenarioCase c = game("spwait", "lsp 0,\":c/3,100,0;cells.bmp\",0,0\nspwait 0\nあ@\n", "");
    c.files["cells.bmp"] = cells;
    ScenarioCase without = game("nospwait", "lsp 0,\":c/3,100,0;cells.bmp\",0,0\nあ@\n", "");
    without.files["cells.bmp"] = cells;
    ScenarioResult r = runScenario(c), base = runScenario(without);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    ASSERT_EQ(base.exitStatus, 0) << base.stderrText;
    // Gives the time at the start of the first traced click wait; `stoi` stops at the first
    // character that is not part of the number. Without such a line it gives -1, and if both runs
    // lack one the difference is 0, which fails the lower bound.
    const auto clickWaitTime = [](const ScenarioResult& res) {
        for (const std::string& line : res.traceTimed)
            if (line.find(" wait click") != std::string::npos) return std::stoi(line);
        return -1;
    };
    const int took = clickWaitTime(r) - clickWaitTime(base);
    // Three cells of 100 ms make about 300 ms: the changes come just after 100 and 200 ms, then
    // the last cell is held for one more cell time. The bounds leave some room for the steps of
    // the clock.
    EXPECT_GE(took, 290);
    EXPECT_LE(took, 330);
}

TEST(GraphicsScenario, PngThroughAPluginRegistration) {
    velk::picture::Surface pic;
    pic.create(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // One byte is constant and the others follow y and x, so swapped channels or axes
            // would show up. The values wrap at 256: x = 86 gives 258, stored as 2.
            std::uint8_t* p = pic.pixel(x, y);
            p[0] = 77;
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x * 3);
        }
    const auto png = velk::graphics::testing::encodePng(pic);
    ScenarioCase c = game("spi", "bg \"p.PNG\",1\nwait 100\n@\n", "screenshot png\n", "spi \"x.spi|pic\"\nspi \"y.spi|PNG\"\n");
    c.files["p.PNG"] = std::string(png.begin(), png.end());
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced(
        "plugin image plug-in x.spi for pic cannot be loaded on this platform; the registration is skipped"));
    // Of the two registrations only the one for `pic` leaves a trace line; the one for PNG has to
    // be accepted silently.
    EXPECT_EQ(r.traceLines("plugin").size(), 1u);
    velk::picture::Surface shot = screenshot(r, "png");
    EXPECT_EQ(shot.bits, pic.bits);

    // Without a PNG registration the file cannot be opened.
    ScenarioCase none = game("nospi", "bg \"p.PNG\",1\n@\n", "", "spi \"x.spi|pic\"\n");
    // The same bytes under the same name, so the missing registration is the only thing that can
    // make this load fail.
    none.files["p.PNG"] = c.files["p.PNG"];
    ScenarioResult failed = runScenario(none);
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_TRUE(failed.traced("error ロードエラー ファイルp.PNGを開けません。"));
}

TEST(GraphicsScenario, PictureCommandsTakeTheTextWindowAway) {
    // `windowStays` tells whether the text window is still on screen after `command` under the
    // given `erasetextwindow` mode. Some commands appear under two modes with opposite results,
    // which shows that the mode decides and not the command alone.
    struct Case {
        std::string command;
        std::string eraseMode;
        bool windowStays;
    };
    // The window multiplies the white background by #999999 while it shows.
    const Case cases[] = {
        {"lsp 1,\":c;g.bmp\",0,0", "1", false},
        {"bg white,1", "2", false},
        {"ld c,\":c;g.bmp\",1", "1", false},
        {"ld c,\":c;g.bmp\",1", "2", true},
        {"cell 1,0", "1", true},
        {"lsp 1,\":c;g.bmp\",0,0", "0", true},
    };
    for (const Case& k : cases) {
        // Sprite 1 is loaded first so that `cell 1,0` has something to act on. The text brings the
        // window up and waits; the scripted click ends that wait, the command runs, and the shot
        // falls into the `wait` before any further text.
        ScenarioCase c = game("hide", "erasetextwindow " + k.eraseMode + "\nbg white,1\nlsp 1,\":c;g.bmp\",0,0\nあ@\n" +
                                          k.command + "\nwait 100\n@\n",
                              "click\nscreenshot shot\n");
        c.files["g.bmp"] = bmp(4, 4, [](int, int) { return Rgb{0, 255, 0}; });
        ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        // White times 0x99 is 255 * 153 / 255 = 153 in each channel. The pixel looked at, 600,400,
        // is far from the small green pictures, so it shows only the background with or without
        // the window.
        const Rgb expected = k.windowStays ? Rgb{153, 153, 153} : Rgb{255, 255, 255};
        EXPECT_EQ(pixelOf(screenshot(r, "shot"), 600, 400), expected) << k.command << " erase " << k.eraseMode;
    }
}

TEST(GraphicsScenario, PicturesFromTheArchives) {
    velk::picture::Surface pic;
    pic.create(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The low bytes of x ^ y, y and x give each channel a pattern of its own: at x = 300,
            // y = 5 they are 41, 5 and 44.
            std::uint8_t* p = pic.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x ^ y);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(x);
        }
    // The entry is stored as `bg\Room.bmp` but the script asks for `BG/room.BMP`, so the lookup
    // has to ignore both the case and the kind of slash.
    const auto arc = velk::graphics::testing::archiveBytes(
        {{"bg\\Room.bmp", velk::archive::kindSpb, velk::archive::encodeSpb(pic.view()), 0}});
    ScenarioCase c = game("archive", "bg \"BG/room.BMP\",1\nwait 100\n@\n", "screenshot arc\n", "vka\n");
    c.files["arc.vka"] = std::string(arc.begin(), arc.end());
    ScenarioResult r = runScenario(c);
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(screenshot(r, "arc").bits, pic.bits);
}

TEST(GraphicsScenario, ErrorBoxesOfTheCommands) {
    struct Case {
        std::string body;
        std::string define;
        std::string title;
        std::string message;
    };
    // In the `jpegmode` row the script names a .bmp, yet the error names missing.jpg: the
    // extension is exchanged before the file is looked for. The last row fails through its define
    // block, since 300 is above the highest `humanz` of 255.
    const Case cases[] = {
        {"vsp 5,1\n", "", "エラー", "定義されていないスプライト5を使おうとしました。"},
        {"lsp 1,\":c/3,100;x.bmp\",0,0\n", "", "タグエラー", "タグの指定がおかしいです。"},
        {"ld c,\"missing.bmp\",1\n", "jpegmode\n", "ロードエラー(JPEGMODE)", "missing.jpg"},
        {"bg \"missing.bmp\",1\n", "", "ロードエラー", "ファイルmissing.bmpを開けません。"},
        {"lsp 1,\"x.bmp\",0,0\n", "humanz 300\n", "エラー", "humanz指定が範囲外です。"},
    };
    for (const Case& k : cases) {
        ScenarioCase c = game("errors", k.body, "", k.define);
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 1) << k.body;
        EXPECT_TRUE(r.traced("error " + k.title + " " + k.message)) << k.body << r.stderrText;
        // The trace has title and message on one line, while the error box printed to stderr puts
        // each on its own, hence the two different checks.
        EXPECT_NE(r.stderrText.find(k.title + "\n" + k.message + "\n"), std::string::npos) << r.stderrText;
    }
}

TEST(GraphicsScenario, HostilePicturesEndTheGameWithTheLoadFailure) {
    // Each in a game of its own, as a player would meet it: the run ends
    // with the loader's error box (cases kept with VELK_KEEP_CASES can be
    // timed with /usr/bin/time).
    for (const velk::graphics::testing::HostilePicture& h : velk::graphics::testing::hostilePictures()) {
        // Every case gets the same script, with both the PNG registration and `vka`, whether its
        // picture is a loose file or an archive entry.
        ScenarioCase c = game("hostile", "bg \"" + h.name + "\",1\n@\n", "", "spi \"x.spi|png\"\nvka\n");
        if (h.archive.empty()) {
            c.files[h.name] = std::string(h.file.begin(), h.file.end());
        } else {
            const auto arc = velk::graphics::testing::archiveBytes(h.archive);
            c.files["arc.vka"] = std::string(arc.begin(), arc.end());
        }
        ScenarioResult r = runScenario(c);
        // `what` names the picture in the failure output, as all the cases run through the same
        // lines.
        EXPECT_EQ(r.exitStatus, 1) << h.what;
        EXPECT_TRUE(r.traced("error エラー ロード失敗!")) << h.what << "\n" << r.stderrText;
    }
}

}  // namespace
