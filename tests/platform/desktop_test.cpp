// SPDX-License-Identifier: MIT
// The desktop services: command lines split as the games expect, ini values,
// the fixed clock, and a started program's channel to the engine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>

#include "platform/desktop.h"
#include "platform/files.h"

using namespace velk::platform;

namespace {

TEST(CommandLine, SplitsByTheClassicRules) {
    struct Case {
        std::string line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"setup.exe /q", {"setup.exe", "/q"}},
        {"  tool   a\tb  ", {"tool", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\b", {"p", "a\\\\b"}},           // backslashes without a quote stay
        {"p a\\\"b", {"p", "a\"b"}},             // 2n+1 before a quote: n and a literal quote
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},    // 2n before a quote: n, and the quote closes
        {"p \"a\"\"b\"", {"p", "a\"b"}},         // "" inside quotes is a quote
        {"p \"\"", {"p", ""}},                   // an empty argument
        {"p ; rm -rf x", {"p", ";", "rm", "-rf", "x"}},  // no shell: only words
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(IniFile, ReadsAsTheProfileReaderDoes) {
    velk::platform::TempFolder folder;
    ASSERT_TRUE(folder.create());
    const auto file = folder.path() / "a.ini";
    {
        std::ofstream out(file, std::ios::binary);
        out << "top=0\r\n[First]\r\nKey = spaced value \r\n; note=1\r\nquoted=\"q v\"\r\n[Second]\r\nkey=two\r\n"
            << "long=" << std::string(300, 'x') << "\r\n";
    }
    struct Case {
        std::string section, key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"first", "KEY", "spaced value"},
        {"First", "quoted", "q v"},
        {"Second", "key", "two"},
        {"First", "note", std::nullopt},   // a comment line
        {"First", "top", std::nullopt},    // outside any section
        {"Third", "key", std::nullopt},
        {"Second", "long", std::string(300, 'x')},  // the caller decides how much it keeps
    };
    for (const Case& c : cases) EXPECT_EQ(readIniValue(file, c.section, c.key), c.value) << c.section << c.key;
    EXPECT_EQ(readIniValue(folder.path() / "none.ini", "First", "Key"), std::nullopt);
}

TEST(FixedClock, TakesOnlyWellFormedTimes) {
    auto t = parseFixedTime("2026-03-03T07:08:09");
    ASSERT_TRUE(t);
    EXPECT_EQ((std::array{t->year, t->month, t->day, t->hour, t->minute, t->second}),
              (std::array{2026, 3, 3, 7, 8, 9}));
    for (const char* bad : {"2026-13-01T00:00:00", "2026-03-03 07:08:09", "2026-3-3T7:8:9", "", "2026-03-03T24:00:00"})
        EXPECT_FALSE(parseFixedTime(bad)) << bad;
}

// These start /bin/sh as a stand-in for a game's helper program.
TEST(ChildProgram, ReadsWindowMessagesAndSeesTheEnd) {
    ChildProgram child;
    ASSERT_TRUE(child.start({"/bin/sh", "-c", "echo 1034 >&$VELKORA_WINDOW_FD; echo junk >&$VELKORA_WINDOW_FD; "
                                              "echo 1044 >&$VELKORA_WINDOW_FD"},
                            true));
    std::vector<int> seen;
    // Until it has ended and everything it said was read; no timing involved.
    while (child.running()) {
        for (int m : child.takeMessages()) seen.push_back(m);
        std::this_thread::yield();
    }
    for (int m : child.takeMessages()) seen.push_back(m);
    EXPECT_EQ(seen, (std::vector<int>{1034, 1044}));
}

TEST(ChildProgram, InheritsOnlyTheChannel) {
    velk::platform::TempFolder folder;
    ASSERT_TRUE(folder.create());
    // A descriptor of ours that is not closed on exec, away from the
    // channel's 3.
    FILE* held = std::fopen((folder.path() / "held").c_str(), "w");
    ASSERT_NE(held, nullptr);
    const int high = ::fcntl(fileno(held), F_DUPFD, 20);
    ASSERT_GE(high, 20);
    const std::string fd = std::to_string(high);
    ChildProgram child;
    // 1: the program could use our file; 2: it could not.
    ASSERT_TRUE(child.start({"/bin/sh", "-c", "if [ -e /proc/$$/fd/" + fd + " ]; then echo 1; else echo 2; fi >&$VELKORA_WINDOW_FD"},
                            true));
    std::vector<int> seen;
    while (child.running()) {
        for (int m : child.takeMessages()) seen.push_back(m);
        std::this_thread::yield();
    }
    for (int m : child.takeMessages()) seen.push_back(m);
    ::close(high);
    std::fclose(held);
    EXPECT_EQ(seen, std::vector<int>{2});
}

TEST(ChildProgram, ProgramsThatCannotStartAreRefused) {
    ChildProgram missing;
    EXPECT_FALSE(missing.start({"velkora-no-such-program"}, true));
    EXPECT_FALSE(missing.running());
    ChildProgram empty;
    EXPECT_FALSE(empty.start({}, true));
}

// A program named without a folder is looked up only in the absolute
// entries of PATH: an empty or relative entry would be the working folder,
// which is the game's, and would run a program the game ships.
TEST(ChildProgram, IsFoundOnlyInAbsoluteFoldersOfThePath) {
    velk::platform::TempFolder folder;
    ASSERT_TRUE(folder.create());
    const std::filesystem::path tools = folder.path() / "tools";
    const std::filesystem::path game = folder.path() / "game";
    std::filesystem::create_directories(tools);
    std::filesystem::create_directories(game / "bin");
    const auto program = [](const std::filesystem::path& file, bool executable) {
        std::ofstream(file) << "#!/bin/sh\ntouch \"$0.ran\"\n";
        std::filesystem::permissions(file, executable ? std::filesystem::perms::owner_all
                                                      : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    program(tools / "opener", true);
    program(tools / "plain", false);
    program(game / "opener", true);
    program(game / "shipped", true);
    program(game / "bin" / "shipped", true);

    struct Case {
        const char* name;
        std::string path;
        std::optional<std::filesystem::path> found;
    };
    const std::string abs = tools.string();
    const Case cases[] = {
        {"opener", abs, tools / "opener"},
        {"opener", ":" + abs, tools / "opener"},          // the empty entry is passed over
        {"opener", ".:" + abs, tools / "opener"},         // and a relative one
        {"shipped", "::.:bin:" + abs, std::nullopt},      // only the game has it
        {"plain", abs, std::nullopt},                     // not executable
        {"missing", abs, std::nullopt},
        {"opener", "", std::nullopt},
    };
    velk::platform::setWorkingFolder(game);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in '" + c.path + "'");
        EXPECT_EQ(findProgram(c.name, c.path.c_str()), c.found);
    }

    // Started by name with such a PATH, the game's program does not run.
    const char* oldPath = std::getenv("PATH");
    const std::string kept = oldPath ? oldPath : "";
    setenv("PATH", ("::.:bin:" + kept).c_str(), 1);
    ChildProgram child;
    const bool started = child.start({"shipped"}, false);
    setenv("PATH", kept.c_str(), 1);
    velk::platform::setWorkingFolder(folder.path());
    EXPECT_FALSE(started);
    EXPECT_FALSE(std::filesystem::exists(game / "shipped.ran"));
    EXPECT_FALSE(std::filesystem::exists(game / "bin" / "shipped.ran"));
}

// The player's answers are kept a game and target each: a new answer
// replaces the old, other games and targets keep theirs, and a name that
// would break the file's lines is never kept.
TEST(Consent, AnswersAreKeptPerGameAndTarget) {
    velk::platform::TempFolder folder;
    ASSERT_TRUE(folder.create());
    const std::filesystem::path file = folder.path() / "config" / "consent.txt";
    EXPECT_FALSE(storedConsent(file, "/games/a", "/games/a/setup.sh"));
    ASSERT_TRUE(storeConsent(file, "/games/a", "/games/a/setup.sh", false));
    ASSERT_TRUE(storeConsent(file, "/games/b", "/games/a/setup.sh", true));
    ASSERT_TRUE(storeConsent(file, "/games/a", "file:///etc", true));
    EXPECT_EQ(storedConsent(file, "/games/a", "/games/a/setup.sh"), std::optional<bool>(false));
    EXPECT_EQ(storedConsent(file, "/games/b", "/games/a/setup.sh"), std::optional<bool>(true));
    EXPECT_EQ(storedConsent(file, "/games/a", "file:///etc"), std::optional<bool>(true));
    ASSERT_TRUE(storeConsent(file, "/games/a", "/games/a/setup.sh", true));
    EXPECT_EQ(storedConsent(file, "/games/a", "/games/a/setup.sh"), std::optional<bool>(true)) << "the newer answer";
    EXPECT_FALSE(storeConsent(file, "/games/a", "two\nlines", true));
    EXPECT_FALSE(storedConsent(file, "/games/a", "two"));
    EXPECT_FALSE(storeConsent({}, "/games/a", "x", true)) << "no configuration folder";
    std::ifstream in(file);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    EXPECT_EQ(lines, 3);
}

TEST(OpticalDiscs, AreTheMountsOfDiscFileSystems) {
    struct Case {
        std::string table;
        std::vector<std::filesystem::path> folders;
    } cases[] = {
        {"/dev/sda1 / ext4 rw,relatime 0 0\nproc /proc proc rw 0 0\n", {}},
        {"/dev/sr0 /media/cdrom0 iso9660 ro,nosuid 0 0\n/dev/sr1 /run/media/ann/DISC udf ro 0 0\n",
         {"/media/cdrom0", "/run/media/ann/DISC"}},
        // Blanks in a folder's name are written as octal escapes; a lone
        // backslash stays.
        {"/dev/sr0 /media/My\\040Disc\\134x iso9660 ro 0 0\n", {"/media/My Disc\\x"}},
        {"/dev/sr0 /media/a\\04 iso9660 ro 0 0", {"/media/a\\04"}},
        // Short or empty lines, and a type that only begins like one.
        {"\n\n/dev/sr0 /media/x\n/dev/sr0 /media/y iso9660x ro 0 0\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(velk::platform::opticalDiscFolders(c.table), c.folders) << c.table;
}

}  // namespace
