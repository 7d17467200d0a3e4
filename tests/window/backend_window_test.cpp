// SPDX-License-Identifier: MIT
// The SDL backend in a real window on a virtual X display, driven with
// xdotool and read back with a screen dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/encoding.h"
#include "platform/platform.h"
#include "platform/sdl_menu.h"
#include "tests/support/read_file.h"
#include "tests/window/window_support.h"

namespace velk::platform {
namespace {

using namespace velk::windowtest;

constexpr int ClientX = 20;
constexpr int ClientY = 50;
constexpr int BarHeight = 20;

// A 640x480 picture, bottom-up BGR: red top-left corner block, blue
// bottom-right block, the rest green, so that flips and channel swaps show.
struct TestPicture {
    int width = 640, height = 480, stride = 640 * 3;
    std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(640 * 480 * 3);
    TestPicture() {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &bits[static_cast<std::size_t>((height - 1 - y) * stride + x * 3)];
                Rgb c{0, 160, 0};
                if (x < 32 && y < 32) c = {255, 0, 0};
                if (x >= width - 32 && y >= height - 32) c = {0, 0, 255};
                p[0] = static_cast<std::uint8_t>(c.b);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.r);
            }
        }
    }
    PictureView view() const { return {bits.data(), width, height, stride}; }
};

MenuBar testMenu() {
    auto item = [](int id, const char* caption, bool checked = false) {
        MenuItem m;
        m.id = id;
        m.caption = sj(caption);
        m.checked = checked;
        return m;
    };
    MenuItem file;
    file.caption = sj("ファイル(&F)");
    file.items = {item(40001, "終了"), item(40005, "バージョン情報")};
    MenuItem screen;
    screen.caption = sj("画面");
    MenuItem separator;
    separator.separator = true;
    screen.items = {item(40002, "フルスクリーン"), separator, item(40003, "ウィンドウ", true)};
    return {file, screen};
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "no X display";
        if (!haveTool("xdotool") || !haveTool("import")) GTEST_SKIP() << "xdotool or imagemagick missing";
        ASSERT_TRUE(displayAvailable());
        run("xdotool mousemove 1000 700");
        backend = createSdlBackend(options);
        ASSERT_NE(backend, nullptr);
        backend->setMenuBar(testMenu());
        backend->present(picture.view());
        // Shown, with the menu laid out.
        ScreenShot shot = screenWhen([](const ScreenShot& s) { return near(s.at(ClientX, ClientY), {255, 0, 0}); });
        ASSERT_TRUE(near(shot.at(ClientX, ClientY), {255, 0, 0})) << "the window never showed its picture";
    }

    // Takes messages for `ms` milliseconds of real time.
    void pump(int ms) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            if (auto m = backend->takeMessage()) messages.push_back(*m);
    }
    // Takes messages until one satisfies `match` (it is returned), at most 3 s.
    std::optional<Message> waitFor(const std::function<bool(const Message&)>& match) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            if (auto m = backend->takeMessage()) {
                messages.push_back(*m);
                if (match(*m)) return m;
            }
        }
        return std::nullopt;
    }
    std::optional<Message> waitForKind(MessageKind kind) {
        return waitFor([kind](const Message& m) { return m.kind == kind; });
    }
    bool received(MessageKind kind, int value) const {
        for (const Message& m : messages)
            if (m.kind == kind && m.value == value) return true;
        return false;
    }
    bool receivedKind(MessageKind kind) const {
        for (const Message& m : messages)
            if (m.kind == kind) return true;
        return false;
    }

    // The screen once `ready` holds for it (the display applies window
    // changes in its own time), or the last one after 3 s.
    ScreenShot screenWhen(const std::function<bool(const ScreenShot&)>& ready) {
        ScreenShot shot;
        for (int i = 0; i < 30; ++i) {
            pump(100);
            shot = takeScreenShot();
            if (ready(shot)) break;
        }
        return shot;
    }

    // Clicks a window pixel (window mode: the window's top-left is the
    // bar's top-left).
    void clickWindowPixel(int x, int y) {
        run("xdotool mousemove --sync " + std::to_string(ClientX + x) + " " + std::to_string(ClientY - BarHeight + y) +
            " click 1");
    }

    void chooseWithMouse(std::size_t barIndex, int id) {
        const sdlmenu::Menu* menu = sdlmenu::menuOf(*backend);
        ASSERT_NE(menu, nullptr);
        std::vector<sdlmenu::ItemBox> bar = menu->lastBarBoxes();
        ASSERT_GT(bar.size(), barIndex);
        clickWindowPixel(bar[barIndex].x + bar[barIndex].width / 2, bar[barIndex].y + bar[barIndex].height / 2);
        pump(200);
        std::optional<sdlmenu::ItemBox> box;
        for (const auto& [itemId, b] : menu->lastItemBoxes())
            if (itemId == id) box = b;
        ASSERT_TRUE(box.has_value()) << "the menu did not open";
        clickWindowPixel(box->x + box->width / 2, box->y + box->height / 2);
    }

    BackendOptions options;
    TestPicture picture;
    std::unique_ptr<Backend> backend;
    std::vector<Message> messages;
};

TEST_F(WindowTest, ThePictureFillsTheClientAreaBelowTheMenuBar) {
    ScreenShot shot = takeScreenShot();
    ASSERT_EQ(shot.width, 1024);
    const Rgb red{255, 0, 0}, green{0, 160, 0}, blue{0, 0, 255};
    EXPECT_TRUE(near(shot.at(ClientX, ClientY), red));
    EXPECT_TRUE(near(shot.at(ClientX + 31, ClientY + 31), red));
    EXPECT_TRUE(near(shot.at(ClientX + 32, ClientY + 32), green));
    EXPECT_TRUE(near(shot.at(ClientX + 639, ClientY + 479), blue));
    EXPECT_TRUE(near(shot.at(ClientX + 608, ClientY + 448), blue));
    // Nothing of the picture beyond its 640x480.
    EXPECT_FALSE(near(shot.at(ClientX + 640, ClientY + 479), blue));
    EXPECT_FALSE(near(shot.at(ClientX + 639, ClientY + 480), blue));
    // The bar: its own colour, 20 rows above the client area, not the picture's.
    for (int y : {ClientY - BarHeight, ClientY - 1}) {
        Rgb bar = shot.at(ClientX + 600, y);
        EXPECT_FALSE(near(bar, red) || near(bar, green) || near(bar, blue)) << y;
        EXPECT_GT(bar.r + bar.g + bar.b, 3 * 150) << "a light menu bar at row " << y;
    }
    EXPECT_FALSE(near(shot.at(ClientX + 600, ClientY - BarHeight - 1), shot.at(ClientX + 600, ClientY - BarHeight)));
    EXPECT_EQ(backend->colorDepth(), 24);
}

TEST_F(WindowTest, ClicksArriveInClientCoordinates) {
    run("xdotool mousemove --sync " + std::to_string(ClientX + 100) + " " + std::to_string(ClientY + 200) + " click 1");
    auto down = waitForKind(MessageKind::LButtonDown);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->x, 100);
    EXPECT_EQ(down->y, 200);
    auto up = waitForKind(MessageKind::LButtonUp);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->x, 100);
    EXPECT_EQ(up->y, 200);

    run("xdotool mousemove --sync " + std::to_string(ClientX + 5) + " " + std::to_string(ClientY + 7) + " click 3");
    auto right = waitForKind(MessageKind::RButtonUp);
    ASSERT_TRUE(right.has_value());
    EXPECT_EQ(right->x, 5);
    EXPECT_EQ(right->y, 7);

    // Wheel notches: up is away from the player.
    run("xdotool click 4");
    auto wheel = waitForKind(MessageKind::Wheel);
    ASSERT_TRUE(wheel.has_value());
    EXPECT_EQ(wheel->value, 120);
    run("xdotool click 5");
    wheel = waitForKind(MessageKind::Wheel);
    ASSERT_TRUE(wheel.has_value());
    EXPECT_EQ(wheel->value, -120);

    // A click on the bar is the menu's, not the engine's.
    messages.clear();
    run("xdotool mousemove --sync " + std::to_string(ClientX + 600) + " " + std::to_string(ClientY - 10) + " click 1");
    pump(300);
    EXPECT_FALSE(receivedKind(MessageKind::LButtonDown));
    EXPECT_FALSE(receivedKind(MessageKind::LButtonUp));
}

TEST_F(WindowTest, KeysGiveKeyAndCharacterMessages) {
    run("xdotool key a Return space Escape");
    pump(400);
    EXPECT_TRUE(received(MessageKind::KeyDown, 'a'));
    EXPECT_TRUE(received(MessageKind::Char, 'a'));
    EXPECT_TRUE(received(MessageKind::KeyUp, 'a'));
    EXPECT_TRUE(received(MessageKind::KeyDown, KeyEnter));
    EXPECT_TRUE(received(MessageKind::Char, 13));
    EXPECT_TRUE(received(MessageKind::Char, 32));
    EXPECT_TRUE(received(MessageKind::Char, 27));

    run("xdotool keydown ctrl");
    pump(100);
    EXPECT_TRUE(backend->isKeyHeld(KeyCtrl));
    run("xdotool keyup ctrl");
    pump(100);
    EXPECT_FALSE(backend->isKeyHeld(KeyCtrl));
}

TEST_F(WindowTest, AltEnterIsTheFullScreenCommandNotAKey) {
    messages.clear();
    run("xdotool key alt+Return");
    pump(400);
    EXPECT_TRUE(received(MessageKind::Command, 40029));
    EXPECT_FALSE(received(MessageKind::KeyDown, KeyEnter));
    EXPECT_FALSE(received(MessageKind::Char, 13));
    EXPECT_TRUE(received(MessageKind::SysKeyUp, KeyAlt));
    // Alt with another key does not leave the keyboard in the menu.
    messages.clear();
    run("xdotool key b");
    pump(300);
    EXPECT_TRUE(received(MessageKind::Char, 'b'));
}

TEST_F(WindowTest, MenuItemsChosenWithTheMouseAreCommands) {
    chooseWithMouse(1, 40002);
    auto command = waitForKind(MessageKind::Command);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->value, 40002);
    // The menu closed: clicks in the picture are the engine's again.
    pump(200);
    messages.clear();
    run("xdotool mousemove --sync " + std::to_string(ClientX + 300) + " " + std::to_string(ClientY + 300) + " click 1");
    EXPECT_TRUE(waitForKind(MessageKind::LButtonUp).has_value());
}

// A separator is one straight line across its menu: drawn from the font
// atlas's line texture, which the software renderer samples without
// filtering, it came out as two half lines a row apart.
TEST_F(WindowTest, ASeparatorIsOneStraightLine) {
    const sdlmenu::Menu* menu = sdlmenu::menuOf(*backend);
    ASSERT_NE(menu, nullptr);
    std::vector<sdlmenu::ItemBox> bar = menu->lastBarBoxes();
    ASSERT_GT(bar.size(), 1u);
    clickWindowPixel(bar[1].x + bar[1].width / 2, bar[1].y + bar[1].height / 2);
    pump(300);
    std::optional<sdlmenu::ItemBox> above, below;  // フルスクリーン, ウィンドウ
    for (const auto& [id, b] : menu->lastItemBoxes()) {
        if (id == 40002) above = b;
        if (id == 40003) below = b;
    }
    ASSERT_TRUE(above && below) << "the menu did not open";
    const ScreenShot shot = takeScreenShot();
    auto at = [&](int x, int y) { return shot.at(ClientX + x, ClientY - BarHeight + y); };
    const Rgb background = at(above->x + 2, above->y + 1);
    int lineRows = 0;
    for (int y = above->y + above->height; y < below->y; ++y) {
        const Rgb left = at(above->x + above->width / 4, y);
        const Rgb right = at(above->x + above->width * 3 / 4, y);
        EXPECT_TRUE(near(left, right)) << "row " << y;
        if (!near(left, background)) ++lineRows;
    }
    EXPECT_GE(lineRows, 1) << "no separator between the items";
}

TEST_F(WindowTest, TheMenuRebuildsAtRunTime) {
    MenuBar menu = testMenu();
    MenuItem extra;
    extra.id = 7;  // a font item
    extra.caption = sj("ＭＳ 明朝");
    menu[0].items.push_back(extra);
    backend->setMenuBar(menu);
    pump(100);
    chooseWithMouse(0, 7);
    auto command = waitForKind(MessageKind::Command);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->value, 7);
}

TEST_F(WindowTest, TheKeyboardOpensTheMenuWithF10OrAlt) {
    for (const char* enter : {"F10", "alt"}) {
        messages.clear();
        // Into the bar, open its first menu, second item.
        run(std::string("xdotool key ") + enter);
        pump(150);
        run("xdotool key Return");
        pump(150);
        run("xdotool key Down");
        pump(150);
        run("xdotool key Return");
        auto command = waitForKind(MessageKind::Command);
        ASSERT_TRUE(command.has_value()) << enter;
        EXPECT_EQ(command->value, 40005) << enter;
        // The keys went to the menu, not to the engine.
        EXPECT_FALSE(received(MessageKind::KeyDown, KeyDown)) << enter;
        EXPECT_FALSE(received(MessageKind::Char, 13)) << enter;
        // And the keyboard is back with the engine.
        pump(100);
        messages.clear();
        run("xdotool key c");
        pump(300);
        EXPECT_TRUE(received(MessageKind::Char, 'c')) << enter;
    }
}

// Escape in a menu opened with the mouse closes it, and the bar lets the
// keyboard go: its caption goes back to plain once the pointer has left it
// (it stayed lit where the click had been) and the next Escape is the game's.
TEST_F(WindowTest, EscapeClosesAMouseOpenedMenuAndItsMark) {
    const sdlmenu::Menu* menu = sdlmenu::menuOf(*backend);
    ASSERT_NE(menu, nullptr);
    std::vector<sdlmenu::ItemBox> bar = menu->lastBarBoxes();
    ASSERT_FALSE(bar.empty());
    const sdlmenu::ItemBox caption = bar[0];
    auto captionPixels = [&](const ScreenShot& shot) {
        std::vector<Rgb> pixels;
        for (int y = caption.y; y < caption.y + caption.height; ++y)
            for (int x = caption.x; x < caption.x + caption.width; ++x)
                pixels.push_back(shot.at(ClientX + x, ClientY - BarHeight + y));
        return pixels;
    };
    const std::vector<Rgb> plain = captionPixels(takeScreenShot());
    auto plainCaption = [&](const ScreenShot& shot) {
        const std::vector<Rgb> pixels = captionPixels(shot);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (!near(pixels[i], plain[i])) return false;
        return true;
    };

    clickWindowPixel(caption.x + caption.width / 2, caption.y + caption.height / 2);
    pump(300);
    ASSERT_FALSE(menu->lastItemBoxes().empty()) << "the menu did not open";
    EXPECT_FALSE(plainCaption(takeScreenShot())) << "an open menu's caption is marked";
    run("xdotool mousemove --sync " + std::to_string(ClientX + 300) + " " + std::to_string(ClientY + 300));
    messages.clear();
    run("xdotool key Escape");
    pump(300);
    EXPECT_TRUE(menu->lastItemBoxes().empty()) << "the menu stayed open";
    EXPECT_FALSE(menu->active());
    EXPECT_FALSE(received(MessageKind::Char, 27)) << "the Escape that closed the menu reached the game";
    EXPECT_TRUE(plainCaption(screenWhen(plainCaption))) << "the caption stays marked after its menu closed";
    messages.clear();
    run("xdotool key Escape");
    pump(300);
    EXPECT_TRUE(received(MessageKind::Char, 27)) << "the next Escape is the game's";
}

// Escape closes one level at a time, from the keyboard as from the mouse:
// a submenu, then its parent; in the bar entered with the keyboard the
// caption stays selected and a third Escape leaves the bar, so that the
// habitual extra Escape is not the game's. A pointer resting on the
// submenu's parent opens it again only once it moves.
TEST_F(WindowTest, EscapeClosesTheMenusOneLevelAtATime) {
    auto item = [](int id, const char* caption) {
        MenuItem m;
        m.id = id;
        m.caption = sj(caption);
        return m;
    };
    MenuItem file;
    file.caption = sj("ファイル");
    file.items = {item(40001, "終了")};
    MenuItem fonts;
    fonts.caption = sj("フォント");
    fonts.items = {item(40201, "ゴシック"), item(40202, "明朝")};
    MenuItem text;
    text.caption = sj("文字");
    text.items = {fonts, item(40203, "速度")};
    backend->setMenuBar({file, text});
    pump(200);
    const sdlmenu::Menu* menu = sdlmenu::menuOf(*backend);
    ASSERT_NE(menu, nullptr);
    const auto shown = [&](int id) {
        for (const auto& [itemId, b] : menu->lastItemBoxes())
            if (itemId == id) return true;
        return false;
    };
    const auto key = [&](const char* name) {
        run(std::string("xdotool key ") + name);
        pump(250);
    };

    // The keyboard: into the bar, 文字 open, フォント open.
    key("F10");
    key("Right");
    key("Return");
    key("Right");
    ASSERT_TRUE(shown(40201)) << "the submenu did not open";
    messages.clear();
    key("Escape");
    EXPECT_FALSE(shown(40201)) << "the submenu stayed open";
    EXPECT_TRUE(shown(40203)) << "its parent closed with it";
    key("Escape");
    EXPECT_FALSE(shown(40203)) << "the menu stayed open";
    EXPECT_TRUE(menu->active()) << "the keyboard left the bar with the menu";
    key("Escape");
    EXPECT_FALSE(menu->active()) << "the keyboard stayed in the bar";
    EXPECT_FALSE(received(MessageKind::Char, 27)) << "an Escape for the menu reached the game";
    key("Escape");
    EXPECT_TRUE(received(MessageKind::Char, 27)) << "the next Escape is the game's";

    // The mouse: 文字 opened, the pointer onto フォント, whose submenu opens.
    std::vector<sdlmenu::ItemBox> bar = menu->lastBarBoxes();
    ASSERT_EQ(bar.size(), 2u);
    clickWindowPixel(bar[1].x + bar[1].width / 2, bar[1].y + bar[1].height / 2);
    pump(300);
    std::optional<sdlmenu::ItemBox> speed;
    for (const auto& [itemId, b] : menu->lastItemBoxes())
        if (itemId == 40203) speed = b;
    ASSERT_TRUE(speed.has_value()) << "the menu did not open";
    // フォント is the row above 速度.
    const int fontX = speed->x + speed->width / 4;
    const int fontY = speed->y - speed->height / 2;
    run("xdotool mousemove --sync " + std::to_string(ClientX + fontX) + " " + std::to_string(ClientY - BarHeight + fontY));
    pump(400);
    ASSERT_TRUE(shown(40201)) << "hovering フォント did not open it";
    key("Escape");
    pump(300);
    EXPECT_FALSE(shown(40201)) << "the pointer resting on フォント opened it again";
    EXPECT_TRUE(shown(40203));
    // Moved, the pointer opens it again.
    run("xdotool mousemove --sync " + std::to_string(ClientX + fontX + 3) + " " +
        std::to_string(ClientY - BarHeight + fontY));
    pump(400);
    EXPECT_TRUE(shown(40201)) << "hovering no longer opens the submenu";
    messages.clear();
    key("Escape");
    key("Escape");
    EXPECT_FALSE(shown(40203));
    EXPECT_FALSE(menu->active());
    EXPECT_FALSE(received(MessageKind::Char, 27));
}

TEST_F(WindowTest, FullScreenScalesThePictureOverTheDesktop) {
    ASSERT_TRUE(backend->enterFullScreen(640, 480));
    backend->showMenuBar(false);
    backend->present(picture.view());
    const Rgb red{255, 0, 0}, green{0, 160, 0}, blue{0, 0, 255};
    // 1024x768 is 1.6 times 640x480: no black bars.
    ScreenShot shot = screenWhen([&](const ScreenShot& s) { return near(s.at(1023, 767), blue); });
    EXPECT_TRUE(near(shot.at(0, 0), red));
    EXPECT_TRUE(near(shot.at(48, 48), red));
    EXPECT_TRUE(near(shot.at(54, 54), green));
    EXPECT_TRUE(near(shot.at(1023, 767), blue));
    EXPECT_TRUE(near(shot.at(975, 719), blue));

    // Pointer positions map back to the picture.
    run("xdotool mousemove --sync 512 384 click 1");
    auto up = waitForKind(MessageKind::LButtonUp);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->x, 320);
    EXPECT_EQ(up->y, 240);

    // The bar over the picture, on demand.
    backend->showMenuBar(true);
    shot = screenWhen([&](const ScreenShot& s) { return !near(s.at(600, 5), green); });
    EXPECT_FALSE(near(shot.at(600, 5), green));
    EXPECT_TRUE(near(shot.at(600, 40), green));

    // Back: the same place and size as before.
    ASSERT_TRUE(backend->leaveFullScreen());
    backend->present(picture.view());
    shot = screenWhen([&](const ScreenShot& s) { return near(s.at(ClientX + 639, ClientY + 479), blue); });
    EXPECT_TRUE(near(shot.at(ClientX, ClientY), red));
    EXPECT_TRUE(near(shot.at(ClientX + 639, ClientY + 479), blue));
    EXPECT_FALSE(near(shot.at(ClientX + 700, ClientY + 300), green));
}

TEST_F(WindowTest, An800x600ClientAreaKeepsItsPlace) {
    backend->setClientSize(800, 600);
    std::vector<std::uint8_t> bits(800 * 600 * 3, 0);
    // Bottom-up: the first row in memory is the bottom row; mark it white.
    std::fill(bits.begin(), bits.begin() + 800 * 3, 255);
    backend->present({bits.data(), 800, 600, 800 * 3});
    ScreenShot shot = screenWhen([&](const ScreenShot& s) { return near(s.at(ClientX + 799, ClientY + 599), {255, 255, 255}); });
    EXPECT_TRUE(near(shot.at(ClientX + 799, ClientY + 599), {255, 255, 255}));
    EXPECT_TRUE(near(shot.at(ClientX, ClientY + 598), {0, 0, 0}));
    run("xdotool mousemove --sync " + std::to_string(ClientX + 790) + " " + std::to_string(ClientY + 590) + " click 1");
    auto up = waitForKind(MessageKind::LButtonUp);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->x, 790);
    EXPECT_EQ(up->y, 590);
}

TEST_F(WindowTest, TimersTickInRealTime) {
    // The clock is read before the timer starts: read after, it may already
    // have moved on and make the first tick look early.
    auto start = backend->ticks();
    backend->startTimer(1, 50);
    auto tick = waitForKind(MessageKind::Timer);
    ASSERT_TRUE(tick.has_value());
    EXPECT_EQ(tick->value, 1);
    EXPECT_GE(backend->ticks() - start, 50u);
    backend->stopTimer(1);
}

TEST_F(WindowTest, TheTitleIsShownInUtf8) {
    backend->setTitle(sj("物語の題"));
    pump(100);
    // The desktop reads the UTF-8 title property.
    std::filesystem::path out = std::filesystem::temp_directory_path() / ("velk-title-" + std::to_string(::getpid()));
    std::string list = "for w in $(xdotool search --onlyvisible --name '.*'); do xprop -id $w _NET_WM_NAME; done";
    ASSERT_EQ(std::system((list + " > " + out.string() + " 2>/dev/null").c_str()), 0);
    const std::string text = velk::testing::readFileString(out);
    std::filesystem::remove(out);
    EXPECT_NE(text.find("_NET_WM_NAME(UTF8_STRING) = \"物語の題\""), std::string::npos) << text;
}

class ScriptedWindowTest : public WindowTest {
protected:
    void SetUp() override {
        script = std::filesystem::temp_directory_path() / ("velk-window-script-" + std::to_string(::getpid()));
        std::ofstream(script) << "answer no\nclick 30 40\n";
        options.inputScript = script;
        WindowTest::SetUp();
    }
    void TearDown() override { std::filesystem::remove(script); }
    std::filesystem::path script;
};

TEST_F(ScriptedWindowTest, BoxesTakeTheScriptedAnswerAndActionsArrive) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(backend->messageBox(sj("終了確認"), sj("終了しますか？"), BoxKind::Question, BoxButtons::YesNo),
              BoxAnswer::No);
    // No script answer left: yes, without waiting for anybody.
    EXPECT_EQ(backend->messageBox(sj("リセット確認"), sj("リセットしますか？"), BoxKind::Question, BoxButtons::YesNo),
              BoxAnswer::Yes);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    backend->waitingForPlayer(PlayerWait::Click);
    auto up = waitForKind(MessageKind::LButtonUp);
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->x, 30);
    EXPECT_EQ(up->y, 40);
    // The real player's clicks still count in a scripted window.
    run("xdotool mousemove --sync " + std::to_string(ClientX + 11) + " " + std::to_string(ClientY + 12) + " click 1");
    up = waitFor([](const Message& m) { return m.kind == MessageKind::LButtonUp && m.x == 11; });
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->y, 12);
    backend->waitingForPlayer(PlayerWait::Click);
    EXPECT_TRUE(waitForKind(MessageKind::EndOfInput).has_value());
}

}  // namespace
}  // namespace velk::platform
