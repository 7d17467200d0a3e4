// SPDX-License-Identifier: MIT
// Button waits end to end: every kind of button under the pointer, the codes
// of the other inputs, the settings that change them, the highlight on the
// screen and the link wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sound/sound_support.h"
#include "tests/support/pictures.h"
#include "tests/text/text_support.h"

using namespace velk::testing;

namespace {

// The values of the `button` trace lines, in order.
std::vector<std::string> results(const ScenarioResult& r) {
    std::vector<std::string> v;
    for (const std::string& line : r.traceLines("button ")) v.push_back(line.substr(7));
    return v;
}

// A two-cell picture, 30x20 a cell: cell 0 red, cell 1 green.
const Rgb kRed{200, 0, 0}, kGreen{0, 200, 0};
std::string twoCells() {
    return bmp(60, 20, [](int x, int) { return x < 30 ? kRed : kGreen; });
}

const Rgb kBack{20, 40, 60};

ScenarioCase withPictures(ScenarioCase c) {
    c.files["two.bmp"] = twoCells();
    c.files["bg.bmp"] = bmp(640, 480, [](int, int) { return kBack; });
    c.files["base.bmp"] = bmp(64, 64, [](int x, int y) { return Rgb{x * 4, y * 4, 255}; });
    return c;
}

TEST(Buttons, EachKindAnswersAtItsInsideCornersAndNotOnePixelOutside) {
    // Sprite 5 at (200,100): one 30x20 cell, so 200..229 x 100..119.
    const std::string sprite = "lsp 5,\":c/2,0,3;two.bmp\",200,100\n";
    const struct {
        std::string kind;
        std::string setup;
        int x1, y1, x2, y2;
    } kinds[] = {
        {"btn", "btndef \"base.bmp\"\nbtn 7,100,50,40,20,0,0\n", 100, 50, 139, 69},
        {"spbtn", sprite + "spbtn 5,7\n", 200, 100, 229, 119},
        {"existspbtn", sprite + "existspbtn 5,7\n", 200, 100, 229, 119},
        {"cellcheckspbtn", sprite + "cellcheckspbtn 5,7\n", 200, 100, 229, 119},
        // Replaces the rectangle of button 7 with the sprite's.
        {"spbtn2", sprite + "btn 7,0,0,10,10,0,0\nspbtn2 5,7\n", 200, 100, 229, 119},
        {"exbtn", sprite + "exbtn_d \"C6\"\nexbtn 5,7,\"P6\"\n", 200, 100, 229, 119},
        // "はい" is four bytes: 4 x 26 / 2 = 52 wide, one pitch (28) high.
        {"cselbtn", "csel \"はい\",*a\n*customsel\ncselbtn 0,7,100,200\n", 100, 200, 151, 227},
    };
    for (const auto& k : kinds) {
        std::string input;
        for (auto [x, y] : {std::pair{k.x1, k.y1}, {k.x2, k.y1}, {k.x1, k.y2}, {k.x2, k.y2}, {k.x1 - 1, k.y1},
                            {k.x2 + 1, k.y2}, {k.x1, k.y1 - 1}, {k.x2, k.y2 + 1}})
            input += "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
        ScenarioResult r = runScenario(withPictures(game("btn-" + k.kind, k.setup + "*l\nbtnwait2 %0\ngoto *l\n*a\nend\n", input)));
        EXPECT_EQ(results(r), (std::vector<std::string>{"7", "7", "7", "7", "0", "0", "0", "0"})) << k.kind << "\n" << r.stderrText;
    }
}

TEST(Buttons, OtherInputsGiveTheirCodesOnlyWhenAskedFor) {
    // Button 1 covers 0..99 x 0..99; button 2 covers 300..309 x 300..309.
    const std::string buttons = "btn 1,0,0,100,100,0,0\nbtn 2,300,300,10,10,0,0\n";
    const struct {
        std::string define;
        std::string setup;
        std::string input;
        std::string result;
    } cases[] = {
        {"", "", "rclick 500 400\n", "-1"},
        {"", "", "click 500 400\n", "0"},
        {"", "", "move 50 50\nkey enter\n", "1"},   // Enter clicks
        {"", "", "move 50 50\nkey space\n", "1"},   // so does Space
        {"", "", "wheel 1\nrclick\n", "-1"},        // the wheel unasked is ignored
        {"usewheel\n", "", "wheel 1\n", "-2"},
        {"usewheel\n", "", "wheel -1\n", "-3"},
        {"", "", "key escape\nrclick\n", "-1"},
        {"useescspc\n", "", "key escape\n", "-10"},
        {"useescspc\n", "", "move 50 50\nkey escape\n", "-10"},  // no Escape target
        {"useescspc\n", "", "move 500 400\nkey space\n", "-11"},
        {"useescspc\n", "spclclk\n", "move 50 50\nkey space\n", "1"},
        // Escape over a button takes the pointer to the target, and the wait goes on there.
        {"useescspc\n", "escoutcursor 305,305\n", "move 50 50\nkey escape\nclick\n", "2"},
        {"useescspc\n", "escoutcursor 305,305\n", "move 500 400\nkey escape\n", "-10"},
        {"", "", "key pageup\nrclick\n", "-1"},
        {"", "getpageup\n", "key pageup\n", "-12"},
        {"", "getenter\n", "move 50 50\nkey enter\n", "-19"},
        {"", "", "key tab\nrclick\n", "-1"},
        {"", "gettab\n", "key tab\n", "-20"},
        {"", "", "key f1\nrclick\n", "-1"},
        {"", "getfunction\n", "key f1\n", "-21"},
        {"", "getfunction\n", "key f12\n", "-32"},
        {"", "getcursor\n", "key up\n", "-40"},
        {"", "getcursor\n", "key right\n", "-41"},
        {"", "getcursor\n", "key down\n", "-42"},
        {"", "getcursor\n", "key left\n", "-43"},
        // Without getcursor Down takes the pointer to the next button's corner.
        {"", "", "move 500 400\nkey down\nwait 10\nkey enter\n", "1"},
        {"", "", "move 50 50\nkey down\nwait 10\nkey enter\n", "2"},
        // The area line: above y = 100, or below y = 100 for a negative one.
        {"", "btnarea 100\n", "move 500 99\n", "-4"},
        {"", "btnarea 100\n", "move 500 100\nrclick\n", "-1"},
        {"", "btnarea -100\n", "move 500 101\n", "-4"},
        // Numbers up to the mask threshold cannot be hit.
        {"", "maskbtn 1\n", "click 50 50\n", "0"},
        {"", "maskbtn 0\n", "click 50 50\n", "1"},
        // The later of two overlapping buttons wins.
        {"", "btn 3,50,50,10,10,0,0\n", "click 55 55\n", "3"},
        // delbtn takes every button of the number away.
        {"", "btn 1,50,50,10,10,0,0\ndelbtn 1\n", "click 55 55\n", "0"},
        {"", "btncancel 1\n", "click 305 305\n", "0"},
        {"", "btncancel 9\n", "click 50 50\n", "0"},
        // btndef clear empties the list and the settings.
        {"usewheel\n", "getenter\nbtndef clear\n", "key enter\nclick 50 50\n", "0"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("btn-input", buttons + c.setup + "btnwait %0\n", c.input, c.define));
        EXPECT_EQ(results(r), std::vector<std::string>{c.result}) << c.define << c.setup << c.input << r.stderrText;
    }
}

TEST(Buttons, BtnwaitEmptiesTheListAfterAButtonAndBtnwait2KeepsIt) {
    const std::string input = "click 5 5\nclick 5 5\n";
    ScenarioResult once = runScenario(game("btnwait-empties", "btn 4,0,0,10,10,0,0\nbtnwait %0\nbtnwait %0\n", input));
    EXPECT_EQ(results(once), (std::vector<std::string>{"4", "0"}));
    ScenarioResult kept = runScenario(game("btnwait2-keeps", "btn 4,0,0,10,10,0,0\nbtnwait2 %0\nbtnwait2 %0\n", input));
    EXPECT_EQ(results(kept), (std::vector<std::string>{"4", "4"}));
    // A string variable is taken; the result goes to %0.
    ScenarioResult str = runScenario(game("btnwait-string", "btn 4,0,0,10,10,0,0\nbtnwait $3\n%0@\n", "click 5 5\nclick\n"));
    EXPECT_TRUE(str.traced("text ４@")) << str.stderrText;
}

TEST(Buttons, ChoiceTextButtonsTurnThePageUnlessTheWaitIsAChoiceWait) {
    // The custom choice "はい" as a button at (100, 200); the page holds
    // "あいう" while the wait runs.
    const struct {
        std::string wait;
        std::string page;
    } cases[] = {
        {"btnwait", ""},
        {"textbtnwait", ""},
        {"selectbtnwait", "あいう"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("cselbtn-page",
                                            "csel \"はい\",*a\n*customsel\nあいう\ncselbtn 0,7,100,200\n" + c.wait +
                                                " %0\ngettext $1\n$1@\nend\n*a\nend\n",
                                            "click 110 210\nclick\n"));
        EXPECT_EQ(results(r), std::vector<std::string>{"7"}) << c.wait;
        EXPECT_TRUE(r.traced("text " + c.page + "@")) << c.wait << "\n" << r.stderrText;
    }
}

TEST(Buttons, SkippingAndCtrlEndOnlyATextButtonWait) {
    const struct {
        std::string wait;
        std::string input;
        std::string result;
    } cases[] = {
        {"textbtnwait", "key n\n", "0"},  // the skip key
        {"textbtnwait", "hold ctrl\n", "0"},
        // The first right click only ends skip mode.
        {"btnwait", "key n\nrclick\nrclick\n", "-1"},
        {"btnwait", "hold ctrl\nrclick\n", "-1"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(game("textbtnwait", "btn 1,0,0,10,10,0,0\n" + c.wait + " %0\nend\n", c.input));
        EXPECT_EQ(results(r), std::vector<std::string>{c.result}) << c.wait << " " << c.input;
    }
}

TEST(Buttons, ALinkWaitEndsSkipModeAsAButtonWaitDoes) {
    // Skip mode from the menu (during the timed wait) is on as the wait
    // starts: the one click chooses.
    const struct {
        std::string wait;
        std::string setup;
        std::string expected;
    } cases[] = {
        {"btnwait", "btn 1,0,0,100,100,0,0\n", "1"},
        {"tbtnwait", "<5リンク>\n", "5"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(
            game("skip-wait", "wait 10\n" + c.setup + c.wait + " %0\nend\n", "menu 40006\nwait 500\nmove 50 30\nclick 50 30\n"));
        EXPECT_EQ(results(r), std::vector<std::string>{c.expected}) << c.wait << "\n" << r.stderrText;
    }
}

TEST(Buttons, Btntime2HoldsTheLimitBackUntilTheVoiceEnds) {
    // A voice of 1.5 s on channel 0 and a 500 ms limit.
    const struct {
        std::string play;
        std::string limit;
        bool waitsForVoice;
    } cases[] = {
        {"dwave 0,\"v.wav\"", "btntime2 500", true},
        {"dwave 0,\"v.wav\"", "btntime 500", false},
        {"dwaveloop 0,\"v.wav\"", "btntime2 500", false},  // a looping voice never ends
        {"dwave 1,\"v.wav\"", "btntime2 500", false},      // not the voice channel
    };
    for (const auto& c : cases) {
        ScenarioCase sc = game("btntime2", c.play + "\n" + c.limit + "\nbtnwait %0\n一@\n", "wait 5000\nclick\n");
        sc.files["v.wav"] = sineWav(1.5);
        ScenarioResult r = runScenario(sc);
        ASSERT_EQ(results(r), std::vector<std::string>{"-2"}) << c.play << c.limit << r.stderrText;
        const long lasted = timeOf(r, "button -2") - timeOf(r, "wait button");
        if (c.waitsForVoice) {
            // The voice started just before the wait and ends 1500 ms later.
            EXPECT_GE(lasted, 1400) << c.play << c.limit;
            EXPECT_LE(lasted, 1550) << c.play << c.limit;
        } else {
            // As without a voice: 1 ms for the first look at the queue, then
            // more than 500 ms.
            EXPECT_EQ(lasted, 502) << c.play << c.limit;
        }
    }
}

TEST(Buttons, TimeLimitsRunInEngineTime) {
    // No click comes for 5 s: the 3000 ms limit ends the wait.
    const struct {
        std::string define;
        std::string limit;
        std::string result;
    } cases[] = {
        {"", "btntime 3000", "-2"},
        {"", "btntimer 3000", "-2"},
        {"", "btntime2 3000", "-2"},  // no voice is playing
        {"usewheel\n", "btntime 3000", "-5"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(
            game("btntime", c.limit + "\nbtnwait %0\ngetbtntimer %1\n%1@\n", "wait 5000\nclick\n", c.define));
        EXPECT_EQ(results(r), std::vector<std::string>{c.result}) << c.limit;
        EXPECT_TRUE(r.traced("text ３０００@")) << c.limit;
        // 3002: the first look at the empty queue (1 ms), then the limit is
        // passed when more than 3000 ms have gone by (3001).
        EXPECT_EQ(timeOf(r, "button " + c.result) - timeOf(r, "wait button"), 3002) << c.limit;
    }
    // A click ends it earlier; getbtntimer tells how long it lasted.
    ScenarioResult early =
        runScenario(game("btntime-click", "btntime 3000\nbtnwait %0\ngetbtntimer %1\n%1@\n", "wait 200\nclick\nclick\n"));
    EXPECT_EQ(results(early), std::vector<std::string>{"0"});
    const long lasted = timeOf(early, "button 0") - timeOf(early, "wait button");
    EXPECT_GE(lasted, 200);
    EXPECT_LT(lasted, 300);
}

TEST(Buttons, ButtonDownChoosesOnThePressAndIsdownSeesTheButtonHeld) {
    // The release is still on its way when btnwait returns; the wait after
    // it takes the release.
    ScenarioResult r = runScenario(game("btndown",
                                        "btn 6,0,0,10,10,0,0\nbtndown 1\nbtnwait %0\nisdown %1\nwait 10\nisdown %2\n%0，%1，%2@\n",
                                        "click 5 5\nclick\n"));
    EXPECT_TRUE(r.traced("text ６，１，０@")) << r.stderrText;
}

TEST(Buttons, MoreThan256ButtonsStopTheGameWithAMessage) {
    auto adding = [](int n) {
        return "mov %1,0\n*add\nbtn 1,0,0,1,1,0,0\ninc %1\nif %1<" + std::to_string(n) + " goto *add\nbtnwait %0\n";
    };
    ScenarioResult full = runScenario(game("btn-256", adding(256), "click 0 0\n"));
    EXPECT_EQ(results(full), std::vector<std::string>{"1"}) << full.stderrText;
    ScenarioResult over = runScenario(game("btn-257", adding(257), "click 0 0\n"));
    EXPECT_TRUE(over.traced("error エラー ボタンが多すぎます。256個までです。")) << over.stderrText;
    EXPECT_TRUE(results(over).empty());
}

TEST(Buttons, ArgumentErrors) {
    const struct {
        std::string body;
        std::string error;
    } cases[] = {
        {"btnwait 1\n", "error 構文エラー btnwaitの第一引数は数字変数です。"},
        {"btnwait2 1\n", "error 構文エラー btnwaitの第一引数は数字変数です。"},
        {"textbtnwait 1\n", "error 構文エラー textbtnwaitの第一引数は数字変数です。"},
        {"selectbtnwait 1\n", "error 構文エラー textbtnwaitの第一引数は数字変数です。"},
        {"tbtnwait 1\n", "error 構文エラー tbtnwaitの第一引数は数字変数です。"},
        {"getbtntimer $1\n", "error 構文エラー getbtntimerの第一引数は数字変数です。"},
        {"isdown 1\n", "error 構文エラー isdownの引数は数字変数です。"},
        {"lsp 5,\":c;two.bmp\",0,0\nexbtn 5,1,\"P5\"\nbtnwait %0\n",
         "error エラー exbtn命令を使ったときには必ずexbtn_d命令も必要です。"},
        {"lsp 5,\":c;two.bmp\",0,0\nexbtn_d \"X\"\nexbtn 5,1,\"P5\"\nbtnwait %0\n", "error エラー 拡張ボタン指定が間違っています。"},
        {"cselbtn 0,1,0,0\n", "error エラー cselbtnの番号0の選択肢はありません。"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(withPictures(game("btn-error", c.body, "click\n")));
        EXPECT_TRUE(r.traced(c.error)) << c.error << "\n" << r.stderrText;
    }
}

TEST(Buttons, SpriteButtonsNeedAPicture) {
    // No sprite 5: spbtn adds nothing; cellcheckspbtn wants two cells.
    const struct {
        std::string setup;
        std::string result;
    } cases[] = {
        {"spbtn 5,1\n", "0"},
        {"existspbtn 5,1\n", "0"},
        {"lsp 5,\":c;two.bmp\",0,0\ncellcheckspbtn 5,1\n", "0"},
        {"lsp 5,\":c;two.bmp\",0,0\nspbtn 5,1\n", "1"},
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(withPictures(game("spbtn-none", c.setup + "btnwait %0\n", "click 5 5\n")));
        EXPECT_EQ(results(r), std::vector<std::string>{c.result}) << c.setup;
    }
}

// --- the screen ---

TEST(ButtonsOnScreen, AnImageButtonShowsItsPieceOfTheBaseImageOnlyWhileHighlighted) {
    ScenarioResult r = runScenario(withPictures(game(
        "btn-highlight", "bg \"bg.bmp\",1\nbtndef \"base.bmp\"\nbtn 1,100,50,40,20,10,5\nbtnwait %0\nend\n",
        "move 110 60\nscreenshot on\nmove 300 300\nscreenshot off\nrclick\n")));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    // The piece (10, 5)..(49, 24) of the base image at (100, 50).
    EXPECT_EQ(countWrong(screenshot(r, "on"),
                         [](int x, int y) {
                             if (x >= 100 && x < 140 && y >= 50 && y < 70) return Rgb{(x - 90) * 4, (y - 45) * 4, 255};
                             return kBack;
                         },
                         "highlighted"),
              0);
    EXPECT_EQ(countWrong(screenshot(r, "off"), [](int, int) { return kBack; }, "normal"), 0);
}

TEST(ButtonsOnScreen, BltCopiesFromTheBaseImageThatBtndefKeeps) {
    // blt puts the piece (10, 5) 40x20 of the base image at (100, 50) when
    // btndef left a base image. The first click ends a click or a button
    // wait; the screenshot is taken at the second.
    const struct {
        std::string btndef;
        bool drawn;
        bool chosen = false;  // button 1's highlight stays at 0..9 x 0..9
    } cases[] = {
        {"btndef \"base.bmp\"\nclick\n", true},
        {"btndef \"base.bmp\"\nbtndef clear\nclick\n", true},  // clear keeps the image
        {"btndef \"base.bmp\"\nbtndef \"\"\nclick\n", false},  // "" releases it
        {"btndef \"base.bmp\"\nbtn 1,0,0,10,10,0,0\nbtnwait %0\n", false, true},  // so does a button chosen
    };
    for (const auto& c : cases) {
        ScenarioResult r = runScenario(withPictures(game("blt", "bg \"bg.bmp\",1\n" + c.btndef + "blt 100,50,40,20,10,5\nclick\nend\n",
                                                         "click 5 5\nwait 100\nscreenshot blt\nclick\n")));
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_EQ(countWrong(screenshot(r, "blt"),
                             [&](int x, int y) {
                                 if (c.drawn && x >= 100 && x < 140 && y >= 50 && y < 70)
                                     return Rgb{(x - 90) * 4, (y - 45) * 4, 255};
                                 if (c.chosen && x < 10 && y < 10) return Rgb{x * 4, y * 4, 255};
                                 return kBack;
                             },
                             c.btndef),
                  0);
    }
}

TEST(ButtonsOnScreen, ASpriteButtonShowsItsSecondCellUnderThePointer) {
    ScenarioResult r = runScenario(withPictures(game(
        "spbtn-cell", "bg \"bg.bmp\",1\nlsp 5,\":c/2,0,3;two.bmp\",200,100\nspbtn 5,1\nbtnwait %0\nend\n",
        "move 210 110\nscreenshot on\nmove 0 300\nscreenshot off\nrclick\n")));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    auto want = [](Rgb cell) {
        return [cell](int x, int y) { return x >= 200 && x < 230 && y >= 100 && y < 120 ? cell : kBack; };
    };
    EXPECT_EQ(countWrong(screenshot(r, "on"), want(kGreen), "highlighted"), 0);
    EXPECT_EQ(countWrong(screenshot(r, "off"), want(kRed), "normal"), 0);
}

TEST(ButtonsOnScreen, OneButtonIsLitAtATimeAcrossKinds) {
    // Sprite button 1 at (200, 100) 30x20 and, next to it, image button 2 at
    // (230, 100) 40x20 showing the piece (10, 5) of the base image. The
    // pointer goes from one straight onto the other, both ways.
    const std::string body =
        "bg \"bg.bmp\",1\nbtndef \"base.bmp\"\nlsp 5,\":c/2,0,3;two.bmp\",200,100\nspbtn 5,1\n"
        "btn 2,230,100,40,20,10,5\nbtnwait %0\nclick\nend\n";
    const std::string input =
        "move 210 110\nmove 250 110\nscreenshot image\nmove 210 110\nscreenshot sprite\n"
        "move 250 110\nclick\nwait 50\nscreenshot after\nclick\n";
    ScenarioResult r = runScenario(withPictures(game("btn-kinds", body, input)));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_EQ(results(r), std::vector<std::string>{"2"});
    auto want = [](Rgb cell, bool piece) {
        return [cell, piece](int x, int y) {
            if (y < 100 || y >= 120) return kBack;
            if (x >= 200 && x < 230) return cell;
            if (piece && x >= 230 && x < 270) return Rgb{(x - 220) * 4, (y - 95) * 4, 255};
            return kBack;
        };
    };
    EXPECT_EQ(countWrong(screenshot(r, "image"), want(kRed, true), "image button lit"), 0);
    EXPECT_EQ(countWrong(screenshot(r, "sprite"), want(kGreen, false), "sprite button lit"), 0);
    // The sprite is not left lit once the wait is over.
    const velk::picture::Surface after = screenshot(r, "after");
    EXPECT_EQ(pixelOf(after, 210, 110), kRed);
}

TEST(ButtonsOnScreen, ExtendedButtonsRunTheirProgramsOverTheDefaultOne) {
    // Sprite 5 is the button; 6 and 7 are shown by its program: 6 appears,
    // 7 turns to its second cell. The default program hides 6 and shows 7
    // with cell 0.
    ScenarioResult r = runScenario(withPictures(game(
        "exbtn",
        "bg \"bg.bmp\",1\nlsp 5,\":c/2,0,3;two.bmp\",200,100\nlsp 6,\":c/2,0,3;two.bmp\",300,100\n"
        "lsp 7,\":c/2,0,3;two.bmp\",400,100\nexbtn_d \"C6P7\"\nexbtn 5,1,\"P6P7,1\"\nbtnwait %0\nend\n",
        "move 0 300\nscreenshot off\nmove 210 110\nscreenshot on\nrclick\n")));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    auto at = [](int x0, int x, int y) { return x >= x0 && x < x0 + 30 && y >= 100 && y < 120; };
    EXPECT_EQ(countWrong(screenshot(r, "off"),
                         [&](int x, int y) { return at(200, x, y) || at(400, x, y) ? kRed : kBack; }, "normal"),
              0);
    EXPECT_EQ(countWrong(screenshot(r, "on"),
                         [&](int x, int y) {
                             if (at(200, x, y) || at(400, x, y)) return kGreen;
                             return at(300, x, y) ? kRed : kBack;
                         },
                         "highlighted"),
              0);
}

TEST(ButtonsOnScreen, TransbtnHitsOnlyTheDrawnPixelsOfTheSprite) {
    // A 20x20 sprite whose left half is the key colour of its top-left pixel.
    const Rgb key{255, 0, 255};
    auto pictureCase = [&](const std::string& define, const std::string& input) {
        ScenarioCase c = withPictures(game("transbtn",
                                           "bg \"bg.bmp\",1\nlsp 5,\":l/2,0,3;keyed.bmp\",200,100\n"
                                           "exbtn_d \"C6\"\nexbtn 5,1,\"\"\nbtnwait %0\nend\n",
                                           input, define));
        c.files["keyed.bmp"] = bmp(40, 20, [&](int x, int) {
            const int cx = x % 20;
            if (cx < 10) return key;
            return x < 20 ? kRed : kGreen;
        });
        return runScenario(c);
    };
    ScenarioResult on = pictureCase("transbtn\n", "move 205 110\nscreenshot clear\nmove 215 110\nscreenshot drawn\nclick 205 110\nclick\n");
    ASSERT_EQ(on.exitStatus, 0) << on.stderrText;
    EXPECT_EQ(results(on), std::vector<std::string>{"0"});
    auto sprite = [](Rgb ink) {
        return [ink](int x, int y) { return x >= 210 && x < 220 && y >= 100 && y < 120 ? ink : kBack; };
    };
    EXPECT_EQ(countWrong(screenshot(on, "clear"), sprite(kRed), "over a transparent pixel"), 0);
    EXPECT_EQ(countWrong(screenshot(on, "drawn"), sprite(kGreen), "over a drawn pixel"), 0);
    // Without transbtn the whole rectangle counts.
    ScenarioResult off = pictureCase("", "click 205 110\n");
    EXPECT_EQ(results(off), std::vector<std::string>{"1"});
}

TEST(ButtonsOnScreen, TbtnwaitUnderlinesTheLinkUnderThePointer) {
    // The link "リンク" starts the page at (8, 16): three cells of 26, so it
    // ends at x 86; the underline is one pixel at y 16 + 28 - 2 = 42 from x 8
    // to 84. The pointer moves once the text is out (60 ms at 20 ms a
    // character).
    ScenarioResult r = runScenario(game("tbtnwait", "<5リンク>\ntbtnwait %0\ntbtnwait %1\n%0，%1@\nend\n",
                                        "wait 500\nmove 50 30\nscreenshot on\nmove 50 100\nscreenshot off\nmove 85 43\nclick\nrclick\nclick\n"));
    ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
    const Rgb link{255, 255, 64};
    velk::picture::Surface on = screenshot(r, "on");
    velk::picture::Surface off = screenshot(r, "off");
    for (int x = 8; x <= 84; ++x) {
        EXPECT_EQ(pixelOf(on, x, 42), link) << x;
        EXPECT_NE(pixelOf(off, x, 42), link) << x;
    }
    EXPECT_NE(pixelOf(on, 85, 42), link);
    EXPECT_NE(pixelOf(on, 50, 41), link);
    // Only the underline changed.
    int changed = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) changed += y != 42 && pixelOf(on, x, y) != pixelOf(off, x, y);
    EXPECT_EQ(changed, 0);
    // The link's last pixel column (85) still counts; the table is emptied
    // after the first wait, so the second one answers a right click only.
    EXPECT_EQ(results(r), (std::vector<std::string>{"5", "-1"}));
    EXPECT_TRUE(r.traced("text ５，－１@")) << r.stderrText;
}

}  // namespace
