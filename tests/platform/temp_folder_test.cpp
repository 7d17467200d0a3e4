// Temporary folders left by runs that were killed are found by their owner
// lock and removed; nothing else in the shared temporary folder is touched.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

}  // namespace
}  // namespace velk::platform
