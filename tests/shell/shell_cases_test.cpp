// SPDX-License-Identifier: MIT
// The shell end to end: start-up, the error box, the window's input rules,
// menu commands and the command line.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/harness/scenario_case.h"
#include "tests/support/games.h"
#include "tests/support/read_file.h"

using velk::testing::errorBox;
using velk::testing::runScenario;
using velk::testing::ScenarioCase;
using velk::testing::ScenarioResult;

namespace {

using velk::testing::game;

TEST(ErrorBox, ContextLinesDependOnTheLineOfTheError) {
    struct Case {
        std::string scenario;
        std::string box;
    };
    const Case cases[] = {
        {"*define bogus\n", "不正な命令\"bogus\"です。\n\n0.txt line:1\n*define bogus"},
        {"*define\nbogus\n", "不正な命令\"bogus\"です。\n\n0.txt line:2\n*define\n>bogus"},
        {";a\n*define\nbogus 1\n", "不正な命令\"bogus\"です。\n\n0.txt line:3\n;a\n|*define\n>bogus "},
        {";a\n;b\n*define\ngame\n*start\nmov %1,2:bogus\n",
         "不正な命令\"bogus\"です。\n\n0.txt line:6\n\n|game\n|*start\n>mov %1,2:bogus"},
    };
    for (const auto& c : cases) {
        ScenarioCase sc;
        sc.name = "errorbox";
        // The scenario is given whole instead of through game(), because the errors sit in the
        // define block and the expected line numbers count from the very first line.
        sc.files["0.txt"] = c.scenario;
        ScenarioResult r = runScenario(sc);
        EXPECT_EQ(r.exitStatus, 1) << c.scenario;
        EXPECT_EQ(r.stderrText, errorBox("構文エラー", c.box)) << c.scenario;
        EXPECT_TRUE(r.traced("error 構文エラー 不正な命令\"bogus\"です。")) << c.scenario;
        EXPECT_TRUE(r.traced("exit 1"));
    }
}

TEST(ErrorBox, NamesTheFileAndLineAcrossFiles) {
    ScenarioCase c;
    c.name = "second-file";
    c.files["0.txt"] = "*define\ngame\n*start\ngoto *next\n";
    c.files["1.txt"] = ";one\n*next\n\nbogus\n";
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.stderrText, errorBox("構文エラー", "不正な命令\"bogus\"です。\n\n1.txt line:4\n\n|*next\n|\n>bogus"));
}

TEST(ErrorBox, LongContextLinesAreCut) {
    // The 3000 spaces put the failing command far along its own line, so the box has to drop part
    // of that line to stay under 2000 bytes while still showing how it begins.
    std::string longLine = "mov %1,1" + std::string(3000, ' ') + ":bogus";
    ScenarioResult r = runScenario(game("long", longLine + "\n"));
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_LT(r.stderrText.size(), 2000u);
    EXPECT_NE(r.stderrText.find(">mov %1,1"), std::string::npos);
}

// A game folder whose first run holds on just after it took the lock, until
// `release`: its config.txt is a pipe, which the engine reads at its start
// and whose opening waits for a writer.
class HeldGame {
public:
    // Only the path is composed before the body runs, so the pipe may be named before its folder
    // exists. The scenario goes straight to disk here, so it is converted to cp932 by hand.
    explicit HeldGame(const std::filesystem::path& folder) : pipe_(folder / "config.txt") {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "0.txt", std::ios::binary) << velk::testing::toCp932("*define\ngame\n*start\nひとこと@\n");
        // The pipe has to be in place before the engine starts; without a config.txt that blocks,
        // the run would go on and give up its lock before a second start could meet it.
        if (::mkfifo(pipe_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    }
    // The object owns a descriptor and the pipe's name; a copy would close the one and remove the
    // other a second time.
    HeldGame(const HeldGame&) = delete;
    HeldGame& operator=(const HeldGame&) = delete;
    // Lets go of the engine also when a failed ASSERT leaves the test early. After an explicit
    // release() this does nothing more, as writer_ is -1 by then and removing an absent file is no
    // error.
    ~HeldGame() { release(); }

    // True once the engine has opened the pipe (so it holds the lock); false
    // when it has not after a minute.
    bool waitUntilHeld() {
        for (int i = 0; i < 6000 && writer_ < 0; ++i) {
            // Opening a pipe for writing with O_NONBLOCK fails as long as nobody has it open for
            // reading. The first success therefore tells that the engine has reached its config
            // file, and from then on writer_ keeps it waiting for data.
            writer_ = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return writer_ >= 0;
    }
    // An empty config file: the engine goes on. The pipe goes too, so that
    // later runs of the game do not wait for it.
    void release() {
        // Closing the sole writer with nothing written gives the reader an end of file at once,
        // which it takes as a config of no length.
        if (writer_ >= 0) ::close(writer_);
        writer_ = -1;
        // The error code keeps remove() from throwing, which matters because the destructor comes
        // through here.
        std::error_code ec;
        std::filesystem::remove(pipe_, ec);
    }

private:
    std::filesystem::path pipe_;
    int writer_ = -1;
};

TEST(StartUp, OneGameFolderRunsOnce) {
    namespace fs = std::filesystem;
    struct Case {
        // A plain function pointer is enough: the lambdas in the table capture nothing and get the
        // held folder as their argument.
        const char* name;
        // The second start's game folder, from the running game's; empty: a game of its own.
        fs::path (*folder)(const fs::path& held);
        bool refused;
    };
    // The refused starts reach one folder by three spellings: the same path, a symbolic link and a
    // trailing `/.`. Comparing the path text alone would let the last two through. The fourth case
    // shows that the shared lock folder does not by itself shut out a different game.
    const Case cases[] = {
        {"the same folder", [](const fs::path& held) { return held; }, true},
        {"the same folder through a link",
         [](const fs::path& held) {
             fs::path link = held.parent_path() / "link";
             fs::create_directory_symlink(held, link);
             return link;
         },
         true},
        {"the same folder as dir/.", [](const fs::path& held) { return held / "."; }, true},
        {"another game", [](const fs::path&) { return fs::path(); }, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Both runs share one lock folder, as two starts by one user do.
        const fs::path root = velk::testing::caseRoot() / ("one-game-" + std::to_string(++n));
        const fs::path locks = root / "locks";
        fs::create_directories(locks);
        // Declared before `running`, so it is destroyed after it: on an early return the engine's
        // process is dealt with first and the pipe goes last.
        HeldGame held(root / "held");
        ScenarioCase first;
        first.name = "first";
        first.gameDir = root / "held";
        first.env["XDG_RUNTIME_DIR"] = locks.string();
        velk::testing::RunningScenario running = velk::testing::startScenario(first);
        // Without this wait the second start could win the race for the lock, and the wrong run
        // would be refused.
        ASSERT_TRUE(held.waitUntilHeld()) << "the first run never reached its config file";

        ScenarioCase second = game("second", "ひとこと@\n");
        second.gameDir = k.folder(root / "held");
        second.env["XDG_RUNTIME_DIR"] = locks.string();
        ScenarioResult r = runScenario(second);
        if (k.refused) {
            EXPECT_EQ(r.exitStatus, 1);
            EXPECT_EQ(r.stderrText, errorBox("起動エラー", "同時に二つ実行しないでください"));
            // The refusal has to come before the scenario runs, so not a single text line may be
            // in the trace.
            EXPECT_TRUE(r.traceLines("text").empty());
        } else {
            EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
            EXPECT_TRUE(r.traced("text ひとこと@"));
        }

        // Must come before finish(), which would otherwise wait for a run that is itself waiting
        // on the pipe. It must also come before the third start, which opens the same config.txt
        // in the cases that share the folder.
        held.release();
        ScenarioResult firstResult = running.finish();
        EXPECT_EQ(firstResult.exitStatus, 0) << firstResult.stderrText;
        EXPECT_TRUE(firstResult.traced("text ひとこと@"));
        // The lock goes with the run that held it.
        ScenarioResult again = runScenario(second);
        EXPECT_EQ(again.exitStatus, 0) << again.stderrText;
        // By now three runs have ended, one of them refused in the first three cases; none may
        // leave anything in the shared lock folder.
        EXPECT_TRUE(fs::is_empty(locks)) << "a lock file outlived its run";
    }
}

TEST(StartUp, TheTemporaryFolderOfAKilledRunIsRemovedByTheNextStart) {
    namespace fs = std::filesystem;
    const fs::path tmp = velk::testing::caseRoot() / "killed-run-tmp";
    fs::create_directories(tmp);
    // Counts folders only, since a run also puts a lock file beside its temporary folder; each
    // entry adds 0 or 1.
    const auto leftFolders = [&tmp] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(tmp)) n += entry.is_directory();
        return n;
    };
    {
        // A game that never stops, killed once its temporary folder is there.
        ScenarioCase endless = game("endless", "*loop\ngoto *loop\n");
        endless.env["TMPDIR"] = tmp.string();
        velk::testing::RunningScenario running = velk::testing::startScenario(endless);
        // Polls for at most 400 x 25 ms = 10 s, and stops as soon as the folder appears.
        for (int i = 0; i < 400 && leftFolders() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_EQ(leftFolders(), 1);
    }  // killed here
    // Counted again after the kill: the folder really outlived its process, so if it is gone
    // later, the next start removed it.
    ASSERT_EQ(leftFolders(), 1);
    ScenarioCase next = game("next", "ひとこと@\n");
    next.env["TMPDIR"] = tmp.string();
    ScenarioResult r = runScenario(next);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    // Empty means both that the killed run's folder is gone and that the second run took away its
    // own.
    EXPECT_TRUE(fs::is_empty(tmp));  // its lock beside it too
}

// An ending signal must still save the global variables, remove the temporary folder and close the
// trace as a normal end does; only the process status tells the difference.
TEST(StartUp, ASignalToEndEndsTheRunAsEndDoes) {
    namespace fs = std::filesystem;
    struct Case {
        int signal;
        const char* name;
    };
    for (const Case& k : {Case{SIGTERM, "SIGTERM"}, Case{SIGINT, "SIGINT"}, Case{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(k.name);
        const fs::path tmp = velk::testing::caseRoot() / (std::string("signal-tmp-") + k.name);
        fs::create_directories(tmp);
        // A game that waits on for ever, with a global variable to keep; it
        // makes started.txt once the variable is set.
        ScenarioCase endless;
        endless.name = std::string("signalled-") + k.name;
        endless.gameDir = velk::testing::caseRoot() / endless.name;
        fs::create_directories(endless.gameDir);
        std::ofstream(endless.gameDir / "0.txt")
            << "*define\nglobalon\ngame\n*start\nmov %200,7\nfilecreate \"started.txt\"\n*loop\nwait 10\ngoto *loop\n";
        endless.env["TMPDIR"] = tmp.string();
        endless.maxTimeMs = 2000000000;  // never, in engine time
        velk::testing::RunningScenario running = velk::testing::startScenario(endless);
        // The signal must not be sent before started.txt exists: the script makes that file after
        // setting %200, so an earlier signal could arrive before there is a value to save.
        for (int i = 0; i < 400 && !fs::exists(endless.gameDir / "started.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_TRUE(fs::exists(endless.gameDir / "started.txt"));
        running.signal(k.signal);
        // A run ended by a signal is reported as 128 plus its number: 129 for SIGHUP (1), 130 for
        // SIGINT (2), 143 for SIGTERM (15). The trace nevertheless closes with `exit 0`, written
        // by the engine's own orderly end.
        ScenarioResult r = running.finish();
        // The process ends by the signal, after the end `end` makes.
        EXPECT_EQ(r.exitStatus, 128 + k.signal) << r.stderrText;
        // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a huge
        // unsigned number.
        ASSERT_GE(r.trace.size(), 2u);
        EXPECT_EQ(r.trace[r.trace.size() - 2], std::string("signal ") + k.name);
        EXPECT_EQ(r.trace.back(), "exit 0");
        // The save file shows that `globalon` data was written on the way out, as the script
        // itself never ends.
        EXPECT_TRUE(fs::exists(r.gameDir / "gloval.sav"));
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

TEST(StartUp, ColourDepth) {
    struct Case {
        const char* depth;
        int status;
    };
    // 16 bits is the lowest depth here that runs; 8 and 4 are refused with the start-up error box
    // and status 1.
    for (const Case& k : {Case{"8", 1}, Case{"4", 1}, Case{"16", 0}, Case{"24", 0}}) {
        ScenarioCase c = game("depth", "ひとこと@\n");
        c.env["VELKORA_HEADLESS_DEPTH"] = k.depth;
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, k.status) << k.depth;
        if (k.status == 1) {
            EXPECT_EQ(r.stderrText, errorBox("起動エラー", "このプログラムの実行にはハイカラー以上の環境が必要です。"));
        }
    }
}

TEST(StartUp, ScenarioFileNamesIgnoreCase) {
    ScenarioCase c;
    c.name = "case";
    // This is the sole scenario file, so the game can start only if `0.TXT` is found under its
    // lower-case name.
    c.files["0.TXT"] = "*define\ngame\n*start\nはじめ@\n";
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text はじめ@"));
}

TEST(Input, CloseAnsweredNoKeepsRunning) {
    ScenarioResult r = runScenario(game("close-no", "一@\n二@\n三@\n", "close\nanswer no\nclick\nclick\n"));
    EXPECT_EQ(r.exitStatus, 0);
    // The exact match also proves that the confirmation was shown once: a second box would add its
    // lines to stderr.
    EXPECT_EQ(r.stderrText, "終了確認\n終了しますか？\n");
    EXPECT_TRUE(r.traced("answer no"));
    EXPECT_TRUE(r.traced("text 二@"));
    // After the refusal the two clicks lead from the first page to the third, and the script then
    // runs out with the game still going, which is what `input end` records.
    EXPECT_TRUE(r.traced("input end"));
}

TEST(Input, CloseAnsweredYesEnds) {
    ScenarioResult r = runScenario(game("close-yes", "一@\n二@\n", "close\nanswer yes\nclick\n"));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.traced("answer yes"));
    // The click after the answer must never take effect: the run is over at `yes`, so neither the
    // second page nor the end of the script is reached.
    EXPECT_FALSE(r.traced("text 二@"));
    EXPECT_FALSE(r.traced("input end"));
}

// Two clicks are needed to get from the first page to the third, so a key that does not click
// leaves the third text out of the trace.
TEST(Input, KeysThatClickAndTheSkipKey) {
    struct Case {
        std::string input;
        bool reachesThird;
        int status;
    };
    const Case cases[] = {
        {"key enter\nkey space\n", true, 0},
        {"key a\nkey b\n", false, 0},  // other characters do not click
        {"key n\n", true, 3},           // skip: every later wait passes, up to the endless loop
        {"click\nclick\n", true, 0},
    };
    for (const auto& c : cases) {
        ScenarioCase sc = game("keys", "一@\n二@\n三@\n四@\n*e\ngoto *e\n", c.input);
        // The limit is there for the skip key: with every wait passed, the run falls into the loop
        // at `*e` and is stopped after 1000 ms with status 3. The other inputs run out while a
        // page is still waiting, which ends with status 0.
        sc.maxTimeMs = 1000;
        ScenarioResult r = runScenario(sc);
        EXPECT_EQ(r.exitStatus, c.status) << c.input;
        EXPECT_EQ(r.traced("text 三@"), c.reachesThird) << c.input;
    }
}

TEST(Input, AClickInAutoModeOnlyEndsIt) {
    // Command 40019 turns auto mode on. The click at 5 6 is used up by turning it off and leaves
    // no trace line; the one at 7 8 counts as a click and moves from the first page to the second,
    // so the third is never shown.
    ScenarioResult r = runScenario(game("auto", "一@\n二@\n三@\n", "menu 40019\nclick 5 6\nclick 7 8\n"));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_FALSE(r.traced("click 5 6"));
    EXPECT_TRUE(r.traced("click 7 8"));
    EXPECT_TRUE(r.traced("text 二@"));
    EXPECT_FALSE(r.traced("text 三@"));
}

TEST(Menu, AltEnterTogglesFullScreen) {
    // Command 40029 is a toggle that passes on the command for the mode wanted: 40002 for full
    // screen the first time, 40003 for the window the second. Comparing the whole list proves the
    // order and that no other menu command ran.
    ScenarioResult r = runScenario(game("altenter", "一@\n", "menu 40029\nmenu 40029\n"));
    EXPECT_EQ(r.traceLines("menu"),
              (std::vector<std::string>{"menu 40029", "menu 40002", "menu 40029", "menu 40003"}));
}

TEST(Menu, VersionBoxShowsVersionstrLines) {
    // The two strings of versionstr become separate lines under the box's title; the exact match
    // allows nothing else on stderr.
    ScenarioResult r = runScenario(game("version", "一@\n", "menu 40005\n", "versionstr \"A\",\"B\"\n"));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.stderrText, "バージョン情報\nA\nB\n");
}

TEST(Menu, ResetRestartsAtStartAfterConfirmation) {
    ScenarioResult r =
        runScenario(game("reset", "mov %0,%0\n一@\n二@\n", "menu 40028\nanswer yes\nclick\nclick\n"));
    EXPECT_EQ(r.exitStatus, 0);
    auto texts = r.traceLines("text");
    // The first text comes from before the reset, the second from the restart, and one click then
    // brings the second page. Had the reset been ignored, the first page would appear only once.
    EXPECT_EQ(texts, (std::vector<std::string>{"text 一@", "text 一@", "text 二@"}));
}

TEST(Menu, EndAsksFirst) {
    ScenarioResult r = runScenario(game("end", "一@\n二@\n", "menu 40001\nanswer yes\n"));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_TRUE(r.traced("answer yes"));
    // The script's last line is the answer, so a run that went on would report the end of its
    // input; its absence shows that the game ended at `yes`.
    EXPECT_FALSE(r.traced("input end"));
}

TEST(DebugAids, ChkdbgSeesTheMarkerFile) {
    for (bool marker : {false, true}) {
        ScenarioCase c = game("chkdbg", "%200です@\n", "", "chkdbg %200\n");
        // The marker has no content: its mere presence in the game folder makes chkdbg store 1
        // instead of 0, which the text shows as a full-width digit.
        if (marker) c.files["80267351"] = "";
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_TRUE(r.traced(marker ? "text １です@" : "text ０です@"));
    }
    // A string variable as the first argument is refused as a syntax error, before any page is
    // shown.
    ScenarioResult bad = runScenario(game("chkdbg-bad", "x@\n", "", "chkdbg $0\n"));
    EXPECT_EQ(bad.exitStatus, 1);
    EXPECT_TRUE(bad.traced("error 構文エラー chkdbgの第一引数は数字変数です。"));
}

TEST(DebugAids, TitleFollowsTheTextAndShowsDashesWhileCtrlIsHeld) {
    ScenarioResult r = runScenario(
        game("title", "一@\n\n二@\n三@\n", "hold ctrl\nclick\nrelease ctrl\nclick\n", "createdebugwindow\n"));
    EXPECT_EQ(r.traceLines("title"), (std::vector<std::string>{"title (DebugMode) 0.txt line:5",
                                                                "title ---", "title (DebugMode) 0.txt line:8"}));
    ScenarioResult alt = runScenario(game("title-ctrlalt", "一@\n二@\n", "hold ctrl\nclick\n",
                                          "createdebugwindow\nctrlalt\n"));
    EXPECT_EQ(alt.traceLines("title").back(), "title (DebugMode) 0.txt line:7") << "Ctrl alone is not enough";
}

TEST(DebugAids, ShellCommandsBelongToTheDefineBlock) {
    for (const char* cmd : {"chkdbg %0", "createdebugwindow", "errorsave", "ctrlalt", "versionstr \"a\",\"b\""}) {
        ScenarioResult r = runScenario(game("define-only", std::string(cmd) + "\n"));
        EXPECT_EQ(r.exitStatus, 1) << cmd;
        // versionstr after the define block is the voice voice\ersionstr.wav
        // (a name that begins with v and is no command of the run).
        const std::string expected = cmd[0] == 'v' ? "error ロードエラー ファイルvoice\\ersionstr.wav" : "error 構文エラー 不正な命令";
        // The trace ends with the exit line, so the error is the one before it. rfind() from
        // position 0 gives 0 just when the line begins with the expected text; a trace too short
        // to hold an error yields 1 and fails.
        EXPECT_EQ(r.trace.size() >= 2 ? r.trace[r.trace.size() - 2].rfind(expected, 0) : 1u, 0u) << cmd;
    }
}

TEST(CommandLine, ExitStatuses) {
    // The lambda is called on the spot, only to set the time limit on the case before it runs.
    // Status 3 stands for that limit, while 2 below stands for a command line or input script that
    // is refused.
    ScenarioResult loop = runScenario([] {
        ScenarioCase c = game("loop", "*l\ngoto *l\n");
        c.maxTimeMs = 200;
        return c;
    }());
    EXPECT_EQ(loop.exitStatus, 3);

    ScenarioCase bad = game("bad-option", "x@\n");
    bad.extraArgs = {"--no-such-option"};
    EXPECT_EQ(runScenario(bad).exitStatus, 2);

    ScenarioCase badInput = game("bad-input", "x@\n", "click here\n");
    ScenarioResult r = runScenario(badInput);
    EXPECT_EQ(r.exitStatus, 2);
    // `here` is no coordinate, and the message must give the script's line number so that the
    // mistake can be found.
    EXPECT_NE(r.stderrText.find("line 1"), std::string::npos);
}

TEST(StartUp, AFolderWithoutAGameSaysWhatIsMissing) {
    namespace fs = std::filesystem;
    const fs::path root = velk::testing::caseRoot() / ("no-game-" + std::to_string(::getpid()));
    fs::create_directories(root / "empty");
    // Checks that a scenario is recognised by being a file, not merely by its name.
    fs::create_directories(root / "only-folder" / "0.txt");  // a folder of that name is no scenario
    std::ofstream(root / "plain-file") << "x";
    struct Case {
        fs::path dir;
        int status;
        std::string said;
    } cases[] = {
        {root / "empty", 1, "にシナリオがありません。\n0.txt～99.txt、velkscn.dat、velk_sec.datのどれかが必要です。"},
        {root / "only-folder", 1, "にシナリオがありません。"},
        {root / "missing", 2, "velkora: no such game folder: " + (root / "missing").string()},
        {root / "plain-file", 2, "velkora: not a folder: " + (root / "plain-file").string()},
    };
    // Status 1 comes with the engine's error box, for a folder that exists but holds no scenario;
    // status 2 is a one-line refusal of the path itself, when it does not exist or is no folder.
    for (const Case& k : cases) {
        ScenarioCase c;
        c.name = "no-game";
        c.gameDir = k.dir;
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, k.status) << k.dir;
        EXPECT_NE(r.stderrText.find(k.said), std::string::npos) << k.dir << r.stderrText;
        if (k.status == 1) {
            EXPECT_NE(r.stderrText.find("起動エラー\nゲームフォルダ" + k.dir.string()), std::string::npos) << r.stderrText;
            // The player must be told of the absent scenario, not get a complaint about a label
            // that could not be found in it.
            EXPECT_EQ(r.stderrText.find("ラベル"), std::string::npos) << r.stderrText;
        }
    }
    // One scenario file of any number, or a packed scenario, is a game.
    for (const char* name : {"7.txt", "velkscn.dat"}) {
        ScenarioCase c;
        c.name = "some-game";
        c.files[name] = "";
        ScenarioResult r = runScenario(c);
        // The files are empty, so these runs may well fail for another reason; only the message
        // about an absent scenario is ruled out, and the exit status is left unchecked.
        EXPECT_EQ(r.stderrText.find("シナリオがありません"), std::string::npos) << name << r.stderrText;
    }
    fs::remove_all(root);
}

// The files named on the command line are checked before the game starts:
// a folder, a place that cannot be written, or an input script past its
// bound is refused with a line that names it (exit status 2).
TEST(StartUp, FilesNamedOnTheCommandLineAreCheckedFirst) {
    namespace fs = std::filesystem;
    const fs::path root = velk::testing::caseRoot() / ("options-" + std::to_string(::getpid()));
    fs::create_directories(root / "folder");
    // One byte past the 64 MiB an input script may hold, as a sparse file.
    const fs::path huge = root / "huge-input.txt";
    std::ofstream(huge) << "";
    // 64 << 20 is 67108864, so the file is 67108865 bytes long: the smallest size that must be
    // refused. Growing it by resize_file avoids writing that much data.
    fs::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
    struct Case {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"--input", (root / "folder").string()}, "velkora: the input script is a folder: " + (root / "folder").string()},
        {{"--input", huge.string()}, "velkora: the input script is larger than 64 MiB: " + huge.string()},
        {{"--audio-out", (root / "folder").string()}, "velkora: cannot write the sound file " + (root / "folder").string()},
        {{"--audio-out", (root / "missing" / "out.wav").string()},
         "velkora: cannot write the sound file " + (root / "missing" / "out.wav").string()},
        {{"--trace", (root / "folder").string()}, "velkora: cannot write the trace file " + (root / "folder").string()},
    };
    for (const Case& k : cases) {
        ScenarioCase c;
        c.name = "options";
        // The game ends at once, so an option wrongly accepted shows up as a different status
        // instead of a run that waits for input.
        c.files["0.txt"] = "*define\ngame\n*start\nend\n";
        c.extraArgs = k.args;
        ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 2) << k.said;
        EXPECT_NE(r.stderrText.find(k.said), std::string::npos) << r.stderrText;
    }
    EXPECT_TRUE(fs::is_empty(root / "folder")) << "nothing was written into the folder";
    fs::remove_all(root);
}

TEST(StartUp, AScenarioFileThatCannotBeReadIsNamed) {
    // Permission bits do not stop root, so taking them away would leave the file readable and the
    // error would never come.
    if (::geteuid() == 0) GTEST_SKIP() << "every file is readable to root";
    ScenarioCase c = game("unreadable", "一@\n");
    c.files["1.txt"] = "*more\n";
    // This run must come before the chmod, since it is what puts 1.txt on disk. The second case
    // gives only the folder and no files, so 1.txt stays unreadable while 0.txt can still be read.
    ScenarioResult first = runScenario(c);  // makes the folder
    ASSERT_EQ(::chmod((first.gameDir / "1.txt").c_str(), 0), 0);
    ScenarioCase again;
    again.name = "unreadable-again";
    again.gameDir = first.gameDir;
    ScenarioResult r = runScenario(again);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_TRUE(r.traced("error エラー シナリオファイル1.txtを読めません。")) << r.stderrText;
}

TEST(CommandLine, ScreenshotsAreWrittenAndPrinted) {
    ScenarioResult r = runScenario(game("shot", "一@\n", "screenshot first\n"));
    EXPECT_EQ(r.exitStatus, 0);
    auto file = r.screenshotDir / "first.bmp";
    EXPECT_NE(r.stdoutText.find(file.string()), std::string::npos);
    const std::string bytes = velk::testing::readFileString(file);
    // 54 bytes of BMP headers and three bytes a pixel: 54 + 921600 = 921654. A row of 640 x 3 =
    // 1920 bytes is a multiple of four, so no padding is added.
    ASSERT_EQ(bytes.size(), 54u + 640u * 480u * 3u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
}

TEST(CommandLine, Mode800MakesTheScreenLarger) {
    ScenarioCase c;
    c.name = "mode800";
    // The `;mode800` line has to stand before `*define`, where game() offers no place for it, so
    // the file is written out in full.
    c.files["0.txt"] = ";mode800\n*define\ngame\n*start\n一@\n";
    c.input = "screenshot big\n";
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0);
    // 54 + 1440000 = 1440054 bytes; rows of 2400 bytes need no padding either, so the file size
    // alone proves the 800 x 600 screen.
    EXPECT_EQ(std::filesystem::file_size(r.screenshotDir / "big.bmp"), 54u + 800u * 600u * 3u);
}

}  // namespace
