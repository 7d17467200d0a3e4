// SPDX-License-Identifier: MIT
// The real program played with a pad: SDL's virtual joystick in the engine's
// own process (tests/window/virtual_pad.c), plugged in while the game runs,
// pulled out and plugged in again; the menu bar opened with Start; the sample
// game from its title to its end with no mouse or key.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/window/engine_window_fixture.h"

namespace velk::windowtest {
namespace {

// SDL's numbers of the buttons the tests press.
enum PadButton { A = 0, B = 1, Start = 6, Up = 11, Down = 12, Left = 13, Right = 14 };

class GamepadWindowTest : public EngineWindowTest {
protected:
    void SetUp() override {
        EngineWindowTest::SetUp();
        if (IsSkipped()) return;
        fifo = dir / "pad";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    void TearDown() override {
        if (fd >= 0) ::close(fd);
        EngineWindowTest::TearDown();
    }

    // The engine as a player starts it, with the virtual pad preloaded.
    void startWithPad() {
        std::string asan = "verify_asan_link_order=0";
        if (const char* a = std::getenv("ASAN_OPTIONS"); a != nullptr && *a != '\0') asan = std::string(a) + ":" + asan;
        startAsPlayer({"LD_PRELOAD=" VIRTUAL_PAD_LIBRARY, "VELK_VIRTUAL_PAD=" + fifo.string(), "ASAN_OPTIONS=" + asan});
        // Read and write: the open does not wait for the engine's end.
        fd = ::open(fifo.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
    }

    void say(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Down, held a moment as by a thumb, and up; then time for the engine
    // to take it before the next.
    void press(PadButton b) {
        say("button " + std::to_string(b) + " 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        say("button " + std::to_string(b) + " 0");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // Presses the button once the trace holds `ready` `count` times.
    void pressAt(const std::string& ready, int count, PadButton b) {
        ASSERT_TRUE(waitForCount(dir / "trace.txt", ready, count)) << ready << "\n" << readFileString(dir / "trace.txt");
        press(b);
    }

    fs::path fifo;
    int fd = -1;
};

TEST_F(GamepadWindowTest, APadPluggedInWhileTheGameRunsPlaysItAndComesBackAfterBeingPulledOut) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\nselect \"甲\",*a,\"乙\",*b\n*a\n*b\nあ@\nい@\nう@\nend\n");
    startWithPad();
    ASSERT_TRUE(traced("wait select"));
    say("plug");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    press(Down);
    press(Down);
    ASSERT_TRUE(traced("focus choice 2"));
    press(A);
    ASSERT_TRUE(traced("text あ@"));
    // Pulled out with A held: the pad lets go of it, and the wait takes the
    // release as the click.
    say("button 0 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    say("unplug");
    ASSERT_TRUE(traced("text い@"));
    say("plug");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pressAt("wait click", 2, A);
    ASSERT_TRUE(traced("text う@"));
    pressAt("wait click", 3, A);
    ASSERT_TRUE(traced("exit 0"));
}

TEST_F(GamepadWindowTest, StartOpensTheMenuBarWhichTheDpadAndAUse) {
    startWithPad();
    ASSERT_TRUE(traced("wait click"));
    say("plug");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // 文字, the third caption; its fourth item is the pad's help box.
    for (PadButton b : {Start, Right, Right, A, Down, Down, Down, A}) press(b);
    ASSERT_TRUE(traced("menu 40121")) << readFileString(dir / "output.txt");
    // A closes the box; the game did not take it as a click.
    press(A);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(readFileString(dir / "trace.txt").find(" click "), std::string::npos);
    // Start, then B twice: the menu closes and the bar lets the pad go; A
    // is the game's again.
    for (PadButton b : {Start, B}) press(b);
    press(A);
    EXPECT_TRUE(traced("click ")) << readFileString(dir / "trace.txt");
}

TEST_F(GamepadWindowTest, StartBringsTheHiddenBarBackInFullScreen) {
    std::string asan = "verify_asan_link_order=0";
    if (const char* a = std::getenv("ASAN_OPTIONS"); a != nullptr && *a != '\0') asan = std::string(a) + ":" + asan;
    start("menu 40002\nwait 30000\n",
          {"LD_PRELOAD=" VIRTUAL_PAD_LIBRARY, "VELK_VIRTUAL_PAD=" + fifo.string(), "ASAN_OPTIONS=" + asan});
    fd = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(traced("menu 40002"));
    say("plug");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (PadButton b : {Start, Right, Right, A, Down, Down, Down, A}) press(b);
    EXPECT_TRUE(traced("menu 40121")) << readFileString(dir / "trace.txt");
}

TEST_F(GamepadWindowTest, TheInputDialogShowsItsKeyboardOnTheScreenToThePad) {
    writeScenario("*define\ngame\n*start\nbg #3366cc,1\n@\ninputstr $1,\"なまえ\",10,0\n$1@\n");
    startWithPad();
    ASSERT_TRUE(traced("wait click"));
    say("plug");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pressAt("wait click", 1, A);
    ASSERT_TRUE(traced("wait input"));
    // ね, the fourth of the third row, and こ, left round from え.
    for (PadButton b : {Down, Down, Right, Right, Right, A, Up, Up, Left, Left, Left, Left, A}) press(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("import -window root " + (dir / "keyboard.png").string());
    if (const char* keep = std::getenv("VELK_KEEP_SHOTS"))
        fs::copy_file(dir / "keyboard.png", fs::path(keep) / "pad-keyboard.png", fs::copy_options::overwrite_existing);
    press(Start);
    EXPECT_TRUE(traced("entered ねこ")) << readFileString(dir / "trace.txt");
}

TEST_F(GamepadWindowTest, TheVolumeDialogsSlidersMoveWithTheDpad) {
    writeScenario("*define\nautomode\ngame\n*start\nbg #3366cc,1\n@\n@\n");
    std::string asan = "verify_asan_link_order=0";
    if (const char* a = std::getenv("ASAN_OPTIONS"); a != nullptr && *a != '\0') asan = std::string(a) + ":" + asan;
    // The menu command from a script; the dialog is the player's.
    start("menu 40024\nwait 30000\n",
          {"LD_PRELOAD=" VIRTUAL_PAD_LIBRARY, "VELK_VIRTUAL_PAD=" + fifo.string(), "ASAN_OPTIONS=" + asan});
    fd = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(traced("menu 40024"));
    say("plug");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The first press picks the first slider; down twice, then the second
    // slider down once, the first up once again.
    for (PadButton b : {Right, Down, Down, Right, Down, Left, Up}) press(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("import -window root " + (dir / "volume.png").string());
    if (const char* keep = std::getenv("VELK_KEEP_SHOTS"))
        fs::copy_file(dir / "volume.png", fs::path(keep) / "pad-volume.png", fs::copy_options::overwrite_existing);
    press(A);
    EXPECT_TRUE(traced("volume 95 95 100")) << readFileString(dir / "trace.txt");
}

TEST_F(GamepadWindowTest, TheSampleGamePlaysToItsEndWithThePadAlone) {
    fs::remove_all(dir / "game");
    fs::copy(fs::path(VELK_EXAMPLES_DIR) / "demo", dir / "game", fs::copy_options::recursive);
    startWithPad();
    say("plug");
    const std::string menu = "select セーブ|ロード|ログ|ウィンドウを消す|タイトルへ";
    // The steps of examples/demo-padplay.txt, each once the engine waits for it.
    pressAt("wait button", 1, Down);
    pressAt("focus button 1", 1, A);
    pressAt("wait click", 1, A);
    pressAt("wait page", 1, B);
    pressAt(menu, 1, Up);
    press(Up);
    press(Up);
    pressAt("focus item 1", 1, A);
    pressAt("wait slots", 1, A);
    pressAt("wait confirm", 1, Right);
    pressAt("focus answer yes", 1, A);
    pressAt("save 2", 1, A);
    pressAt("wait select", 2, Down);
    pressAt("focus choice 1", 1, A);
    pressAt("wait click", 2, A);
    pressAt("wait page", 2, B);
    pressAt(menu, 2, Down);
    press(Down);
    pressAt("focus item 2", 1, A);
    pressAt("wait slots", 2, Up);
    pressAt("focus slot 2", 1, A);
    pressAt("wait confirm", 2, Right);
    pressAt("focus answer yes", 2, A);
    // Loaded: the page of the save again, then the other choice.
    ASSERT_TRUE(traced("load 2"));
    pressAt("wait click", 3, A);
    pressAt("wait page", 3, A);
    pressAt("wait select", 4, Down);
    press(Down);
    pressAt("focus choice 2", 1, A);
    pressAt("wait click", 4, A);
    pressAt("wait page", 4, A);
    ASSERT_TRUE(traced("text 【おわり】\\"));
    run("import -window root " + (dir / "end.png").string());
    if (const char* keep = std::getenv("VELK_KEEP_SHOTS")) fs::copy_file(dir / "end.png", fs::path(keep) / "pad-end.png",
                                                                        fs::copy_options::overwrite_existing);
    pressAt("wait page", 5, A);
    ASSERT_TRUE(traced("exit 0")) << readFileString(dir / "trace.txt");
}

}  // namespace
}  // namespace velk::windowtest
