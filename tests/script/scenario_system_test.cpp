// SPDX-License-Identifier: MIT
// The system commands end to end: ending and restarting, the title, the
// clock, values from ini files, files, other programs (traced, never started
// in a headless run) and the define-block switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/script/scenario_helpers.h"
#include "tests/support/games.h"
#include "tests/support/read_file.h"

using namespace velk::script::testing;
using velk::testing::game;
using velk::testing::readFileString;
using velk::testing::runScenario;

namespace {

// Each message names the command and the argument, so a command that merely shares another's
// argument reader must still report its own name. Besides a variable of the wrong kind, the table
// passes a bare number, as in "time 1,%2,%3", since a value is no place to store a result.
TEST(SystemCommands, WrongFirstArgumentsNameTheCommand) {
    struct Case {
        std::string statement;
        std::string message;
    };
    const Case cases[] = {
        {"getversion $1", "getversionの第一引数は数字変数です。"},
        {"date $1,%2,%3", "dateの第一引数は数字変数です。"},
        {"date %1,$2,%3", "dateの第ニ引数は数字変数です。"},
        {"date %1,%2,3", "dateの第ニ引数は数字変数です。"},
        {"time 1,%2,%3", "timeの第一引数は数字変数です。"},
        {"time %1,%2,$3", "timeの第ニ引数は数字変数です。"},
        {"getreg %1,\"a\",\"b\"", "getregの第一引数は文字変数です。"},
        {"getini %1,\"a.ini\",\"s\",\"k\"", "getiniの第一引数は文字変数です。"},
        {"inputstr %1,\"p\",8,0", "inputstrの第一引数は文字変数です。"},
        {"input %1,\"p\",\"d\",8,0", "inputの第一引数は文字変数です。"},
        {"inputnum $1,\"p\"", "inputnumの第一引数は数字変数です。"},
        {"getmousepos $1,%2", "getmouseposの第一引数は数字変数です。"},
        {"getmousepos %1,$2", "getmouseposの第ニ引数は数字変数です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ScenarioResult r = play("wrongarg", "*start\n" + c.statement + "\n");
        expectErrorBox(r, "構文エラー", c.message, "0.txt line:4");
    }
}

// The text brings its own define block because intlimit is refused after `game`; play finds
// "*define" in it and adds nothing. With the range 0 to 150 the stored 200 becomes 150 in %1,
// while %2 keeps 200.
TEST(SystemCommands, GetversionIsTwoHundredWithinTheLimits) {
    // 200: version 2.00 times 100; the limits of %1 apply, those of %2 do not
    // (the blank after a number belongs to it).
    ScenarioResult r = play("version", "*define\nintlimit 1,0,150\ngame\n*start\ngetversion %1\ngetversion %2\n%1 %2@\n");
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text " + fw(150) + fw(200) + "@")) << r.stderrText;
}

// The six variables are printed without separators, so the expected text is the six numbers
// joined. No number is padded: 07 hours print as one digit, and the year 2000 as a single zero.
TEST(SystemCommands, DateAndTimeOnAFixedClock) {
    struct Case {
        std::string clock;
        std::string shown;
    };
    const Case cases[] = {
        // The year in two digits: 2026 % 100 = 26, 2000 % 100 = 0.
        {"2026-03-03T07:08:09", fw(26) + fw(3) + fw(3) + fw(7) + fw(8) + fw(9)},
        {"2000-12-31T23:59:00", fw(0) + fw(12) + fw(31) + fw(23) + fw(59) + fw(0)},
    };
    for (const Case& c : cases) {
        ScenarioCase sc = game("clock", "date %1,%2,%3\ntime %4,%5,%6\n%1%2%3%4%5%6@\n");
        // The environment variable fixes the clock for this run, so the result does not depend on
        // when the test is run.
        sc.env["VELKORA_FIXED_TIME"] = c.clock;
        ScenarioResult r = runScenario(sc);
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_TRUE(r.traced("text " + c.shown + "@")) << c.clock;
    }
}

// The registry is an ini file below the configuration folder, with the key path as section name.
// The lookups differ in letter case from the files on purpose: "software\studio\game" must find
// "Software\Studio\Game", and GAME.INI must find game.ini. The blanks around the equals sign and
// the quotes around the value do not reach the variable.
TEST(SystemCommands, GetregAndGetiniReadPresentValuesAndGiveEmptyForMissingOnes) {
    std::filesystem::path config = velk::testing::caseRoot() / "config-home";
    std::filesystem::create_directories(config / "velkora");
    {
        // The block around the stream closes it, which writes the text to disk before the engine
        // is started.
        std::ofstream reg(config / "velkora" / "registry.ini");
        reg << "[Software\\Studio\\Game]\nInstallDir = \"C:\\Game\"\nLong=" << std::string(300, 'y') << "\n";
    }
    // The variables shown as text start as "x", so an empty pair of brackets proves that the
    // command stored an empty string and did not just leave the variable alone. $6 needs no such
    // start, since its length alone is printed.
    ScenarioCase c = game("registry",
                          "mov $1,\"x\":mov $2,\"x\":mov $3,\"x\":mov $4,\"x\":mov $5,\"x\":mov $7,\"x\"\n"
                          "getreg $1,\"software\\studio\\game\",\"installdir\"\n"
                          "getreg $2,\"Software\\Studio\\Game\",\"Missing\"\n"
                          "getini $3,\"GAME.INI\",\"voice\",\"name\"\n"
                          "getini $4,\"game.ini\",\"voice\",\"missing\"\n"
                          "getini $5,\"none.ini\",\"voice\",\"name\"\n"
                          "getini $6,\"game.ini\",\"voice\",\"long\"\nlen %1,$6\n"
                          "getreg $7,\"Software\\Studio\\Game\",\"Long\"\n"
                          "「$1」「$2」「$3」「$4」「$5」「$7」%1@\n");
    // A value keeps 255 bytes of getini's 300; getreg's query fails on it.
    c.files["game.ini"] = velk::testing::toCp932("; settings\n[Voice]\nname=ひかり\nlong=" + std::string(300, 'x') + "\n");
    // Points the engine at the folder made above, so that it reads this registry.ini and not one
    // of the user running the tests.
    c.env["XDG_CONFIG_HOME"] = config.string();
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text 「C:\\Game」「」「ひかり」「」「」「」" + fw(255) + "@")) << r.stderrText;
}

// The script touches an absent file, a filled one, one to be removed, one that is already missing
// and one in a folder that does not exist. The closing text shows that none of the five statements
// ended the run, not even the filecreate that has no folder to write into.
TEST(SystemCommands, FilecreateEmptiesAndFileremoveIgnoresMissingFiles) {
    ScenarioCase c = game("files",
                          "filecreate \"made.dat\"\nfilecreate \"full.dat\"\nfileremove \"gone.dat\"\n"
                          "fileremove \"never.dat\"\nfilecreate \"nofolder/x.dat\"\nおわり@\n");
    c.files["full.dat"] = "content";
    c.files["gone.dat"] = "content";
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("text おわり@"));
    // Has to stop the test here, because the file_size call below throws when the file is missing.
    ASSERT_TRUE(std::filesystem::exists(r.gameDir / "made.dat"));
    EXPECT_EQ(std::filesystem::file_size(r.gameDir / "made.dat"), 0u);
    // The file held seven bytes before the run, so filecreate on an existing file must cut it to
    // nothing.
    EXPECT_EQ(readFileString(r.gameDir / "full.dat"), "");
    EXPECT_FALSE(std::filesystem::exists(r.gameDir / "gone.dat"));
}

TEST(SystemCommands, CaptionSetsAndClearsTheTitle) {
    ScenarioResult r = runScenario(game("caption", "caption \"体験版\"\ncaption \"\"\nおわり@\n"));
    EXPECT_EQ(r.exitStatus, 0);
    // The prefix has no blank after it so that it also matches the cleared title, which is traced
    // as the bare word "title".
    std::vector<std::string> titles = r.traceLines("title");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "title 体験版");
    EXPECT_EQ(titles[1], "title");
}

// In the first case the click after the first text leads to `end`; in the second, `end` stands in
// the define block, so the script part is not reached. The input holds enough clicks to get to the
// later text if `end` were passed over.
TEST(SystemCommands, EndExitsAtOnceFromEitherMode) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "まえ@\nend\nあと@\n"},
        {"end\n", "あと@\n"},
    };
    for (const auto& [define, body] : cases) {
        ScenarioResult r = runScenario(game("end", body, "click\nclick\n", define));
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_FALSE(r.traced("text あと@"));
        // The exit must be the last thing traced: nothing may follow it.
        EXPECT_EQ(r.trace.back(), "exit 0");
        EXPECT_TRUE(r.stderrText.empty()) << r.stderrText;
    }
}

// Run 1 prints 1 and 5, then resets inside *sub. Run 2 prints 2 and 5 and resets at the top level.
// Run 3 prints 3 and 5, meets neither condition and reaches `return`. Had the return address of
// run 1 survived, that `return` would have a place to go and no stack error would come. A kept %1
// would show 10 in run 2.
TEST(SystemCommands, ResetStartsAgainKeepingGlobalsAndEmptyingTheStack) {
    // Reset from inside a subroutine: the next run's `return` finds an empty
    // stack.
    ScenarioResult r = play("reset",
                            "*start\ninc %200\nadd %1,5\n%200 %1@\nif %200==1 gosub *sub\nif %200==2 reset\nreturn\n"
                            "*sub\nreset\n",
                            "click\nclick\nclick\n");
    // The local %1 is cleared by each reset, the global %200 is not.
    EXPECT_EQ(texts(r), (std::vector<std::string>{fw(1) + fw(5) + "@", fw(2) + fw(5) + "@", fw(3) + fw(5) + "@"}));
    // One boot for three runs: reset goes back to the start of the script without a new boot
    // cycle, unlike definereset.
    EXPECT_EQ(r.traceLines("boot").size(), 1u);
    ASSERT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.traceLines("error スタックエラー").size(), 1u) << r.stderrText;
}

// Each cycle prints %300, waits for a click, sets the variable to 7 and calls definereset, once at
// the top level and once from inside a subroutine. %300 is a global, which a plain reset would
// keep, so a 7 in the text would show that too little was cleared.
TEST(SystemCommands, DefineresetRunsTheDefineBlockAgain) {
    const std::string bodies[] = {
        "%300@\nmov %300,7\ndefinereset\n",
        "%300@\nmov %300,7\ngosub *sub\n*sub\ndefinereset\n",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        ScenarioResult r = runScenario(game("definereset", body, "click\nclick\n", "caption \"define\"\n"));
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        // The first boot and one more for each of the two clicks. The third cycle finds no input
        // left at its wait, and the run ends with status 0.
        EXPECT_EQ(r.traceLines("boot").size(), 3u);
        EXPECT_EQ(r.traceLines("title define").size(), 3u);
        // Every variable starts afresh with the boot cycle.
        EXPECT_EQ(r.traceLines("text " + fw(0) + "@").size(), 3u);
    }
}

// The last argument 1 makes winexec wait. Message 1000 is passed over and 1034 lets the script go
// on; with 1044, or with no input, the next text is not shown, yet the exit status is still 0.
TEST(SystemCommands, WinexecWaitsForTheWindowMessages) {
    struct Case {
        std::string input;
        bool continued;
    };
    const Case cases[] = {
        {"message 1000\nmessage 1034\n", true},  // other messages do not end the wait
        {"message 1044\n", false},
        {"", false},  // nothing more will come: the run ends as at the end of the input
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScenarioResult r = runScenario(game("winexec", "winexec \"tools\\setup.exe /quiet\",1\nつづき@\n", c.input));
        EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_TRUE(r.traced("exec tools\\setup.exe /quiet 1"));
        EXPECT_TRUE(r.traced("wait program"));
        // Compares both ways, so a wait that ends too early fails as surely as one that does not
        // end.
        EXPECT_EQ(r.traced("text つづき@"), c.continued);
    }
}

// With 0 as its last argument winexec does not wait, and neither does shell. No input is given, so
// the closing text could not appear if either of them waited for a message.
TEST(SystemCommands, WinexecWithoutWaitAndShellGoOnAtOnce) {
    ScenarioResult r =
        runScenario(game("noexec", "winexec \"notepad readme.txt\",0\nshell \"https://example.org/\"\nおわり@\n"));
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    EXPECT_TRUE(r.traced("exec notepad readme.txt 0"));
    EXPECT_TRUE(r.traced("shell https://example.org/"));
    EXPECT_FALSE(r.traced("wait program"));
    EXPECT_TRUE(r.traced("text おわり@"));
}

// The script names the file with a backslash and other letter case, and it must still be found as
// help/page.html.
TEST(SystemCommands, IeShowsTheGameFileAndWaits) {
    ScenarioCase c = game("ie", "ie \"Help\\Page.HTML\"\nおわり@\n");
    c.files["help/page.html"] = "<p>help</p>";
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    std::vector<std::string> shown = r.traceLines("browser ");
    ASSERT_EQ(shown.size(), 1u);
    // The traced path follows the eight characters of "browser ". Both sides are compared as
    // paths, and the expected one is made canonical, so a symbolic link above the game folder does
    // not make them differ.
    EXPECT_EQ(std::filesystem::path(shown[0].substr(8)),
              std::filesystem::weakly_canonical(r.gameDir / "help" / "page.html"));
    EXPECT_TRUE(r.traced("text おわり@"));
}

// The same missing picture is loaded twice, with and without the switch in the define block. The
// second run proves that the first is quiet because of the switch and not because a missing
// picture goes unnoticed.
TEST(SystemCommands, NoloaderrorSkipsMissingPictures) {
    ScenarioResult quiet = runScenario(game("quiet", "bg \"none.bmp\",1\nかいた@\n", "", "noloaderror\n"));
    EXPECT_EQ(quiet.exitStatus, 0) << quiet.stderrText;
    EXPECT_TRUE(quiet.traced("text かいた@"));
    EXPECT_TRUE(quiet.traceLines("error").empty());

    ScenarioResult loud = runScenario(game("loud", "bg \"none.bmp\",1\nかいた@\n"));
    EXPECT_EQ(loud.exitStatus, 1);
    EXPECT_TRUE(loud.traced("error ロードエラー ファイルnone.bmpを開けません。"));
}

// The first three commands are refused inside the define block, the last two after `game`. The
// refusal is the one for an unknown command, so a command moved to the wrong group shows up here
// as a changed message or a run without error.
TEST(SystemCommands, SwitchesAndRunOnlyCommandsKeepTheirBlock) {
    const std::pair<std::string, std::string> refused[] = {
        {"*define\nreset\ngame\n*start\n", "reset"},
        {"*define\nminimizewindow\ngame\n*start\n", "minimizewindow"},
        {"*define\nie \"a.html\"\ngame\n*start\n", "ie"},
        {"*define\ngame\n*start\nnoloaderror\n", "noloaderror"},
        {"*define\ngame\n*start\nmode_kanade\n", "mode_kanade"},
    };
    for (const auto& [scenario, name] : refused) {
        ScenarioResult r = play("blocks", scenario);
        EXPECT_EQ(r.exitStatus, 1) << name;
        EXPECT_TRUE(r.traced("error 構文エラー 不正な命令\"" + name + "\"です。")) << name << r.stderrText;
    }
}

}  // namespace
