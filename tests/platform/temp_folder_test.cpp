// SPDX-License-Identifier: MIT
// Temporary folders left by runs that were killed are found by their owner
// lock and removed; nothing else in the shared temporary folder is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace velk::platform {
namespace {

namespace fs = std::filesystem;

// Points an environment variable (TMPDIR, XDG_RUNTIME_DIR) at a folder of
// the test's own for its lifetime.
class PrivateFolderAs {
public:
    explicit PrivateFolderAs(const char* variable) : variable_(variable) {
        EXPECT_TRUE(holder_.create());
        const char* old = std::getenv(variable_);
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        setenv(variable_, holder_.path().c_str(), 1);
    }
    ~PrivateFolderAs() {
        if (hadOld_) setenv(variable_, old_.c_str(), 1);
        else unsetenv(variable_);
    }
    PrivateFolderAs(const PrivateFolderAs&) = delete;
    PrivateFolderAs& operator=(const PrivateFolderAs&) = delete;
    fs::path path() const { return holder_.path(); }

private:
    const char* variable_;
    TempFolder holder_;
    std::string old_;
    bool hadOld_ = false;
};

// A folder made by a process that then ends without removing it, as a
// killed run does.
fs::path folderOfAProcessThatDied() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        TempFolder folder;  // _exit runs no destructor: the folder stays
        if (folder.create()) {
            const std::string path = folder.path().string();
            if (write(fds[1], path.data(), path.size()) < 0) _exit(2);
        }
        _exit(0);
    }
    ::close(fds[1]);
    std::string path;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) path.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return path;
}

TEST(TempFolders, OnlyThoseWhoseOwnerIsGoneAreRemoved) {
    PrivateFolderAs tmp("TMPDIR");
    TempFolder alive;
    ASSERT_TRUE(alive.create());
    EXPECT_EQ(alive.path().parent_path(), tmp.path());
    std::ofstream(alive.path() / "music.ogg") << "x";

    const fs::path dead = folderOfAProcessThatDied();
    ASSERT_FALSE(dead.empty());
    ASSERT_TRUE(fs::is_directory(dead));
    std::ofstream(dead / "movie.mpg") << "left behind";

    // Not the sweep's to judge: no owner lock (a folder being made, or made
    // by an older version), a link to a folder, a name of another length.
    const fs::path unlocked = tmp.path() / "velkora-AbC123";
    fs::create_directory(unlocked);
    std::ofstream(tmp.path() / "velkora-AbC123.owner-new") << "";
    const fs::path elsewhere = tmp.path() / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, tmp.path() / "velkora-link00");
    std::ofstream(tmp.path() / "velkora-link00.owner") << "";
    const fs::path longer = tmp.path() / "velkora-1234567";
    fs::create_directory(longer);
    std::ofstream(tmp.path() / "velkora-1234567.owner") << "";

    // A folder holds only what its owner put there.
    EXPECT_EQ(std::distance(fs::directory_iterator(alive.path()), fs::directory_iterator()), 1);

    EXPECT_EQ(removeAbandonedTempFolders(), 1);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_FALSE(fs::exists(dead.string() + ".owner"));
    EXPECT_TRUE(fs::exists(alive.path() / "music.ogg"));
    EXPECT_TRUE(fs::exists(unlocked));
    EXPECT_TRUE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "velkora-link00"));
    EXPECT_TRUE(fs::exists(longer));
    // Nothing more the second time.
    EXPECT_EQ(removeAbandonedTempFolders(), 0);

    // The folder's own end takes the lock with it.
    const fs::path gone = alive.path();
    alive.remove();
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(fs::exists(gone.string() + ".owner"));
}

// One lock file per game while it runs, and none once it has ended: a lock
// file left behind (by a killed run, or an older version that kept them) is
// taken over and removed in turn.
TEST(InstanceLocks, TheLockFileGoesWithTheLock) {
    PrivateFolderAs runtime("XDG_RUNTIME_DIR");
    const fs::path game = runtime.path() / "game";
    fs::create_directory(game);
    auto lockFiles = [&] {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(runtime.path()))
            if (entry.path().extension() == ".lock") files.push_back(entry.path());
        return files;
    };

    InstanceLock first, second;
    ASSERT_TRUE(first.acquire(game));
    ASSERT_EQ(lockFiles().size(), 1u);
    const fs::path file = lockFiles()[0];
    EXPECT_FALSE(second.acquire(game)) << "a game runs once";
    EXPECT_EQ(lockFiles().size(), 1u);
    first.release();
    EXPECT_TRUE(lockFiles().empty());

    EXPECT_TRUE(second.acquire(game));
    EXPECT_EQ(lockFiles(), std::vector<fs::path>{file});
    second.release();
    EXPECT_TRUE(lockFiles().empty());

    std::ofstream(file) << "";
    {
        InstanceLock third;
        EXPECT_TRUE(third.acquire(game));
        EXPECT_EQ(lockFiles(), std::vector<fs::path>{file});
    }
    EXPECT_TRUE(lockFiles().empty()) << "the lock's end removes a file it took over";
}

// Where the lock files go: a runtime folder only the player can enter, else
// a folder of the player's own in the cache; never a folder that another
// user could have made first or can write into.
TEST(InstanceLocks, TheLockFolderIsPrivateToThePlayer) {
    TempFolder root;
    ASSERT_TRUE(root.create());
    const fs::path base = root.path();
    const auto folder = [&](const char* name, fs::perms perms) {
        const fs::path p = base / name;
        fs::create_directories(p);
        fs::permissions(p, perms);
        return p;
    };
    const fs::path runtime = folder("runtime", fs::perms::owner_all);
    const fs::path open = folder("open", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    const fs::path home = folder("home", fs::perms::owner_all);
    const fs::path cache = folder("cache", fs::perms::owner_all);
    fs::create_directory_symlink(open, base / "cache-link");
    const fs::path linkedCache = folder("linked-cache", fs::perms::owner_all);
    fs::create_directory_symlink(open, linkedCache / "velkora");

    struct Case {
        const char* what;
        std::optional<fs::path> runtime, cacheHome, home;
        std::optional<fs::path> expected;
    };
    const Case cases[] = {
        {"a private runtime folder", runtime, cache, home, runtime},
        {"a runtime folder others may enter: the cache", open, cache, home, cache / "velkora"},
        {"a relative runtime folder: the cache", fs::path("runtime"), cache, home, cache / "velkora"},
        {"no runtime folder, no cache setting: the home's", std::nullopt, std::nullopt, home, home / ".cache" / "velkora"},
        {"a relative cache setting: the home's", std::nullopt, fs::path("cache"), home, home / ".cache" / "velkora"},
        {"a cache folder that is a link elsewhere: none", std::nullopt, linkedCache, std::nullopt, std::nullopt},
        {"nothing of the player's: none", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto text = [](const std::optional<fs::path>& p) { return p ? std::optional<std::string>(p->string()) : std::nullopt; };
        const std::optional<std::string> r = text(c.runtime), ch = text(c.cacheHome), h = text(c.home);
        const std::optional<fs::path> got = privateLockFolder(r ? r->c_str() : nullptr, ch ? ch->c_str() : nullptr,
                                                              h ? h->c_str() : nullptr);
        EXPECT_EQ(got, c.expected);
        if (got) {
            struct stat st {};
            ASSERT_EQ(::lstat(got->c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 077, 0u) << "no one else may enter it";
            EXPECT_EQ(st.st_uid, ::getuid());
        }
    }
    EXPECT_TRUE(fs::is_empty(open)) << "nothing was made in the folder others may write into";
}

// A lock file planted as a link is not followed: the file it points at is
// neither made nor emptied, and the game still runs.
TEST(InstanceLocks, APlantedLinkIsNotFollowed) {
    PrivateFolderAs runtime("XDG_RUNTIME_DIR");
    const fs::path game = runtime.path() / "game";
    fs::create_directory(game);
    InstanceLock probe;
    ASSERT_TRUE(probe.acquire(game));
    fs::path lockFile;
    for (const auto& entry : fs::directory_iterator(runtime.path()))
        if (entry.path().extension() == ".lock") lockFile = entry.path();
    probe.release();
    ASSERT_FALSE(lockFile.empty());

    const fs::path victim = runtime.path() / "victim.txt";
    std::ofstream(victim) << "the player's own words";
    const fs::path absent = runtime.path() / "absent.txt";
    for (const fs::path& target : {victim, absent}) {
        SCOPED_TRACE(target.filename().string());
        fs::remove(lockFile);
        fs::create_symlink(target, lockFile);
        InstanceLock lock;
        EXPECT_TRUE(lock.acquire(game)) << "a game that cannot lock still runs";
        lock.release();
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(lockFile))) << "the link is left as it was";
    }
    std::ifstream in(victim);
    std::string words;
    std::getline(in, words);
    EXPECT_EQ(words, "the player's own words");
    EXPECT_FALSE(fs::exists(absent)) << "no file is made where the link points";
}

// The player's files are read only as the plain files the engine writes: a
// link in their place, as a game folder could ship one, reads as missing.
TEST(PlayerFiles, ALinkInTheirPlaceIsNotFollowed) {
    TempFolder folder;
    ASSERT_TRUE(folder.create());
    const fs::path secret = folder.path() / "secret.txt";
    std::ofstream(secret) << "the player's secret";
    const fs::path save = folder.path() / "gloval.sav";
    std::ofstream(save) << "saved";
    const fs::path link = folder.path() / "save1.dat";
    fs::create_symlink(secret, link);

    const auto saved = readPlayerFile(save, 1024);
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::string(saved->begin(), saved->end()), "saved");
    EXPECT_TRUE(isPlayerFile(save));
    EXPECT_FALSE(readPlayerFile(link, 1024)) << "the link's target is not read";
    EXPECT_FALSE(isPlayerFile(link));
    EXPECT_FALSE(readPlayerFile(save, 4)) << "past the bound";
    EXPECT_FALSE(readPlayerFile(folder.path(), 1024)) << "a folder";
}

// Where the player's files of a game go: its own folder when it may be
// written, else a folder of the player's named after the game folder and a
// hash of its path; never a shared folder such as /tmp, which another user
// could have made first. Without any, there is none.
TEST(PlayerFiles, GoToTheGameOrToAFolderOfThePlayers) {
    const fs::path game = "/games/cat-morning";
    // The hash is part of where players' saves are: it must never change
    // from one version of the program to the next.
    const std::string own = "velkora/cat-morning-2bcfc756";
    struct Case {
        const char* what;
        bool writable;
        const char* dataHome;
        const char* home;
        std::optional<PlayerFolderChoice> expected;
    };
    const Case cases[] = {
        {"a writable game keeps them", true, nullptr, nullptr, PlayerFolderChoice{game, {}}},
        {"the data home", false, "/data", "/home/p",
         PlayerFolderChoice{"/data/" + own, "/data/velkora/cat-morning"}},
        {"a relative data home: the home's", false, "data", "/home/p",
         PlayerFolderChoice{"/home/p/.local/share/" + own, "/home/p/.local/share/velkora/cat-morning"}},
        {"no data home: the home's", false, nullptr, "/home/p",
         PlayerFolderChoice{"/home/p/.local/share/" + own, "/home/p/.local/share/velkora/cat-morning"}},
        {"a relative home: none", false, nullptr, "home/p", std::nullopt},
        {"no home at all: none", false, nullptr, nullptr, std::nullopt},
        {"an empty home: none", false, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(playerDataFolderFor(game, c.writable, c.dataHome, c.home), c.expected);
    }
    // Two games of one name have folders of their own; one game reached by
    // two spellings of its path has one.
    const auto other = playerDataFolderFor("/media/disc/cat-morning", false, "/data", nullptr);
    const auto again = playerDataFolderFor("/games/./cat-morning/", false, "/data", nullptr);
    ASSERT_TRUE(other && again);
    EXPECT_NE(other->folder, fs::path("/data/" + own));
    EXPECT_EQ(other->earlier, fs::path("/data/velkora/cat-morning"));
    EXPECT_EQ(again->folder, fs::path("/data/" + own));
}

// An installed game keeps no player's file in its own folder, whoever may
// write there; a folder that only starts with the same letters is no such.
TEST(PlayerFiles, InstalledGamesAreNoPlaceForThem) {
    struct Case {
        const char* folder;
        bool installed;
    } const cases[] = {
        {"/usr/share/games/velkora/demo", true},
        {"/usr/local/share/games/cat", true},
        {"/opt/cat-morning", true},
        {"/usr", true},
        {"/usrdata/games/cat", false},
        {"/home/p/games/cat", false},
        {"/optical/cat", false},
        {"/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isInstalledFolder(c.folder), c.installed) << c.folder;
}

// A folder of the older form (the game folder's name alone) is taken over
// only when it belongs to the game: it records that game, or records none
// and holds no read marks of another scenario length. Another game's is left
// as it is, and the game starts a folder of its own.
TEST(PlayerFiles, TheOlderFormsFolderIsTakenOverOnlyByItsGame) {
    TempFolder root;
    ASSERT_TRUE(root.create());
    const fs::path game = root.path() / "games" / "game";
    const fs::path twin = root.path() / "elsewhere" / "game";
    fs::create_directories(game);
    fs::create_directories(twin);
    const auto canonical = [](const fs::path& p) { return fs::canonical(p).native() + "\n"; };
    struct Case {
        const char* what;
        std::optional<std::string> owner;  // the older folder's record of its game
        std::optional<std::size_t> marks;  // the length of its kidoku.dat
        PlayerFolderClaim expected;
    };
    const Case cases[] = {
        {"records this game", canonical(game), std::nullopt, PlayerFolderClaim::TookOver},
        {"records the other game", canonical(twin), std::nullopt, PlayerFolderClaim::LeftEarlier},
        {"records nothing, no marks", std::nullopt, std::nullopt, PlayerFolderClaim::TookOver},
        {"records nothing, marks of this scenario", std::nullopt, 125, PlayerFolderClaim::TookOver},
        {"records nothing, marks of another scenario", std::nullopt, 300, PlayerFolderClaim::LeftEarlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path data = root.path() / "data";
        fs::remove_all(data);
        const auto choice = playerDataFolderFor(game, false, data.c_str(), nullptr);
        ASSERT_TRUE(choice);
        fs::create_directories(choice->earlier);
        std::ofstream(choice->earlier / "save1.dat") << "slot";
        if (c.owner) std::ofstream(choice->earlier / "velkora-game") << *c.owner;
        if (c.marks) std::ofstream(choice->earlier / "kidoku.dat") << std::string(*c.marks, '\0');

        EXPECT_EQ(claimPlayerFolder(*choice, game, 125), c.expected);
        const bool tookOver = c.expected == PlayerFolderClaim::TookOver;
        EXPECT_EQ(fs::exists(choice->folder / "save1.dat"), tookOver) << "the saves went with the folder";
        EXPECT_EQ(fs::exists(choice->earlier), !tookOver) << "the older folder is moved or left whole";
        if (!tookOver) {
            EXPECT_TRUE(fs::exists(choice->earlier / "save1.dat"));
        }
        const auto record = readPlayerFile(choice->folder / "velkora-game", 8192);
        ASSERT_TRUE(record) << "the game's own folder records its game";
        EXPECT_EQ(std::string(record->begin(), record->end()), canonical(game));
        // A second start finds its own folder, whatever the older one says.
        EXPECT_EQ(claimPlayerFolder(*choice, game, 125), PlayerFolderClaim::Own);
    }
}

// The temporary folder is made where TMPDIR says when it can be, and in /tmp
// otherwise: a TMPDIR whose name has no cp932 form (the games name the files
// in it in cp932) or where no folder can be made never keeps a game from
// starting.
TEST(TempFolders, ATmpdirThatCannotServeGivesWayToTmp) {
    TempFolder root;
    ASSERT_TRUE(root.create());
    const fs::path unnamed = root.path() / "caf\xc3\xa9";  // é: no cp932 form
    fs::create_directories(unnamed);
    const fs::path notAFolder = root.path() / "file";
    std::ofstream(notAFolder) << "";
    struct Case {
        const char* what;
        fs::path tmpdir;
        bool inTmpdir;
    } cases[] = {
        {"a usable TMPDIR", root.path(), true},
        {"a name without a cp932 form", unnamed, false},
        {"no folder can be made there", notAFolder, false},
    };
    const char* old = std::getenv("TMPDIR");
    const std::string kept = old ? old : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("TMPDIR", c.tmpdir.c_str(), 1);
        TempFolder folder;
        const bool made = folder.create();
        if (old) {
            setenv("TMPDIR", kept.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        ASSERT_TRUE(made);
        EXPECT_EQ(folder.path().parent_path() == c.tmpdir, c.inTmpdir) << folder.path();
        if (!c.inTmpdir) {
            EXPECT_EQ(folder.path().parent_path(), fs::path("/tmp"));
        }
        EXPECT_TRUE(fs::is_directory(folder.path()));
    }
}

}  // namespace
}  // namespace velk::platform
