// SPDX-License-Identifier: MIT
#pragma once
// The file system as the game sees it. Scenarios name files in cp932, with
// `\` or `/`, in any letter case (they were written for a case-blind file
// system). Every game file goes through a GameFiles object.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace velk::platform {

// The game folder's files as scenarios name them. Each component of a name
// is matched against the real folder ignoring ASCII case; the folders looked
// at are listed once and the listings kept here, keyed by their path relative
// to the working folder (or absolute). A write, removal or creation through
// the object drops its listings; anything that changes the folders behind its
// back (another object, a host-path write, a new working folder) calls
// invalidate().
class GameFiles {
public:
    GameFiles() = default;
    GameFiles(GameFiles&&) noexcept = default;
    GameFiles& operator=(GameFiles&&) noexcept = default;
    GameFiles(const GameFiles&) = delete;
    GameFiles& operator=(const GameFiles&) = delete;

    // The host path of a game file named in cp932, relative to the working
    // directory (or absolute). Separators are normalised and each component
    // is matched against the real folder ignoring ASCII case; a component
    // that does not exist is kept as written (converted to UTF-8), so the
    // result can be used to create the file.
    std::filesystem::path resolve(std::string_view cp932Name);

    bool exists(std::string_view cp932Name);
    // The size of a plain game file; nothing when there is none.
    std::optional<std::uintmax_t> size(std::string_view cp932Name);

    // The whole file, or nothing when it cannot be read or is larger than
    // `maxBytes`.
    std::optional<std::vector<std::uint8_t>> read(std::string_view cp932Name, std::size_t maxBytes);

    // Writes the whole file through a temporary name, so that a failure never
    // leaves a half-written file behind. False on failure.
    bool write(std::string_view cp932Name, const void* data, std::size_t size);

    bool remove(std::string_view cp932Name);

    // Creates the file empty, or empties it; false on failure.
    bool createEmpty(std::string_view cp932Name);

    // resolve() made absolute against the working folder.
    std::filesystem::path absolute(std::string_view cp932Name);

    // The names of the plain files in a game folder (cp932; a name without a
    // cp932 form is left out), sorted by bytes. Empty when there is no folder.
    std::vector<std::string> folderFiles(std::string_view cp932Folder);

    // Drops the listings: the next lookups see the folders as they are now.
    void invalidate() { listings_.clear(); }

    // From now on every name stays inside one of `folders` (the game folder,
    // the engine's temporary folder): a name that leads elsewhere — a climb
    // with `..`, an absolute path, a link whose target lies outside — resolves
    // to a path that cannot exist (under /dev/null, which is no folder), so
    // that a read finds nothing and a write or removal does nothing. Links
    // that stay inside keep working. Without a call, names are not confined
    // (the tools, the tests of the parts).
    void confineTo(std::vector<std::filesystem::path> folders);
    // Whether a name stays inside the game folder (the working folder), the
    // rule confineTo applies, asked without confining: for --check.
    bool staysInside(std::string_view cp932Name);
    // The names refused since the last call (cp932), for the trace.
    std::vector<std::string> takeRefusals() { return std::exchange(refusals_, {}); }
    bool hasRefusals() const { return !refusals_.empty(); }

private:
    // A folder's names: the real ones, and lower-cased name -> real name.
    // Lower-casing is ASCII only, as the game's own name folding is.
    struct Listing {
        std::set<std::string> exact;
        std::map<std::string, std::string> folded;
    };
    std::filesystem::path resolveUnconfined(std::string_view cp932Name);
    bool insideByItsParts(const std::filesystem::path& relative);
    const Listing* listed(const std::filesystem::path& folder) const;
    const Listing& listing(const std::filesystem::path& folder);

    std::map<std::filesystem::path, Listing> listings_;
    std::vector<std::filesystem::path> confinedTo_;  // canonical; none: not confined
    // The working folder last seen, and whether its real path lies inside.
    std::filesystem::path workingSeen_;
    bool workingInside_ = false;
    std::vector<std::string> refusals_;
};

// A whole file at a host path; nothing when it cannot be read or is larger
// than `maxBytes`.
std::optional<std::vector<std::uint8_t>> readHostFile(const std::filesystem::path& file, std::size_t maxBytes);
// The same for a player's file (saves, the system files): the engine writes
// them as plain files, so a link in their place (one a game folder ships, say,
// pointing at another of the player's files) is never followed and reads as
// missing.
std::optional<std::vector<std::uint8_t>> readPlayerFile(const std::filesystem::path& file, std::size_t maxBytes);
// A plain file there, not a link.
bool isPlayerFile(const std::filesystem::path& file);

// Writes a file at a host path (one given on the command line); false on failure.
bool writeHostFile(const std::filesystem::path& file, const void* data, std::size_t size);

// Replaces `file` so that a crash or a full disk at any moment leaves either
// the old content or the new one: written to a PendingFile beside it, flushed
// to the disk, renamed over it, and the folder flushed. False on failure (the
// old file is then untouched).
bool replaceFileDurably(const std::filesystem::path& file, const void* data, std::size_t size);

// Where a game keeps the player's files (saves, settings, read marks): the
// game folder (the working folder) when a file can be made there, else
// $XDG_DATA_HOME/velkora/NAME-HASH/ (~/.local/share when unset or relative;
// NAME the game folder's name, HASH eight hex digits of its canonical path,
// so two games of one name never share one). Nothing when the player has no
// home folder either: a shared folder such as /tmp, which another user could
// have made first, is no place for them.
struct PlayerFolderChoice {
    std::filesystem::path folder;
    // The folder of the older form, $XDG_DATA_HOME/velkora/NAME/, that may
    // hold this game's files from before; empty for the game folder itself.
    std::filesystem::path earlier;
    bool operator==(const PlayerFolderChoice&) const = default;
};
std::optional<PlayerFolderChoice> playerDataFolderFor(const std::filesystem::path& gameFolder, bool writable,
                                                      const char* xdgDataHome, const char* home);

enum class PlayerFolderClaim {
    Own,          // the folder was the game's, or is new
    TookOver,     // the older form's folder was this game's: it is now the game's own
    LeftEarlier,  // the older form's folder belongs to another game of the same name: left alone
};
// Makes the chosen folder the game's: creates it, takes over the older
// form's folder when it belongs to the game (it records the game folder, or
// records none and its read marks, if any, are `readMarksSize` bytes long),
// and records the game folder in it.
PlayerFolderClaim claimPlayerFolder(const PlayerFolderChoice& choice, const std::filesystem::path& gameFolder,
                                    std::optional<std::uintmax_t> readMarksSize);

struct PlayerFolder {
    std::filesystem::path path;
    PlayerFolderClaim claim = PlayerFolderClaim::Own;
    std::filesystem::path earlier;
};
// A folder of what the system installs (/usr, read-only by the file system
// hierarchy's rules, and the packages in /opt): a game there never keeps the
// player's files in its own folder, even for a player who may write there
// (root), since a package update would take them or a second player mix
// with them.
bool isInstalledFolder(const std::filesystem::path& canonical);

// The player folder of the game in the working folder, claimed.
std::optional<PlayerFolder> playerDataFolder(std::optional<std::uintmax_t> readMarksSize);

// A path where no file is or can be made (under /dev/null, which is no
// folder): every read of it finds nothing and every write fails.
extern const std::filesystem::path kNowhere;

// Where `file` leads (relative to the working folder; every link that exists
// on the way followed, `..` applied after the links, as the kernel does) lies
// inside one of `folders`, which are canonical.
bool leadsInside(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders);

// A file could be written at `file`: it is no folder, the folder it goes in
// exists and may be written to, and a file already there may be written.
bool writablePlace(const std::filesystem::path& file);

// The last-modified time of a file in local time; nothing when it is missing.
std::optional<LocalTime> fileModifiedLocalTime(const std::filesystem::path& file);

// `folder` holds a file of one of `names`, letter case aside (as games name
// their files).
bool folderHoldsAnyOf(const std::filesystem::path& folder, const std::vector<std::string>& names);

// The folder that holds the running program; nothing when the system does
// not say (no /proc): the working folder is no stand-in, as it is the game's.
std::optional<std::filesystem::path> programFolder();

// A GameFiles object that has looked at files before the change keeps
// listings of the old folder: it calls invalidate().
bool setWorkingFolder(const std::filesystem::path& folder);

// A file being written in place of `target`: a new empty file with a short
// unique name (".velk" and six letters or digits, 11 bytes, however long the
// target's name) in the target's folder, so that renaming it onto the target
// at the end is one step on one file system. Removed when the object goes,
// unless `commit` moved it onto the target.
// Removes the PendingFiles a cut-short write left in `folder` (names of that
// exact form only); the caller makes sure no one is writing there.
void removeStalePendingFiles(const std::filesystem::path& folder);

class PendingFile {
public:
    explicit PendingFile(const std::filesystem::path& target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // False when no such file could be made (the folder is missing or not writable).
    bool created() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    // Renames the file onto the target; false (and the file removed) on failure.
    bool commit();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
};

// A private folder for temporary files, made with mkdtemp under $TMPDIR (else
// /tmp) and removed with its content when the object goes. While it exists,
// the owner holds a lock on a file beside it (FOLDER.owner): a folder whose
// lock nobody holds was left by a process that was killed or crashed.
class TempFolder {
public:
    TempFolder() = default;
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    bool create();
    void remove();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int ownerFd_ = -1;
};

// Removes the temporary folders under $TMPDIR (else /tmp) that belong to
// this user and whose owner has gone (a kill, a crash, a lost session): only
// real folders named as TempFolder names them, holding an owner lock that no
// process holds. Folders of running processes, and folders without an owner
// lock, are left alone. Returns how many were removed.
int removeAbandonedTempFolders();

// The folder for the lock files: $XDG_RUNTIME_DIR when it is an absolute
// folder of the player's that no one else may enter, else `velkora` in
// $XDG_CACHE_HOME (~/.cache when unset or relative), made or found private to
// the player. Nothing when neither is to be had: a shared folder such as /tmp
// would let another user prepare the file first.
std::optional<std::filesystem::path> privateLockFolder(const char* runtimeDir, const char* cacheHome,
                                                       const char* home);

// Where libX11 is to keep the compiled table of the keyboard's compose
// sequences: it reads the locale's table (thousands of lines for a UTF-8
// locale, about 8 ms of a window's start) unless it finds the table compiled
// in ~/.compose-cache, which only the player makes, or in the folder that
// XCOMPOSECACHE names. Without either, `compose` in the private cache folder
// (made so); nothing when the player chose, or when no private folder is to
// be had (libX11 trusts what it maps from there).
std::optional<std::filesystem::path> composeCacheFolder(const char* composeCache, const char* cacheHome,
                                                        const char* home);
// Names that folder in XCOMPOSECACHE for the window's libraries. Before any
// thread that reads the environment starts.
void keepComposeTables();

// The single-instance lock of a game: one lock file per user and game
// folder in the private lock folder, held with flock; without one, or when
// the file cannot be made there, the game runs unlocked. It is named after
// the folder's canonical path, so that a game runs once however its folder
// is reached, and different games run side by side. The file goes with the
// lock.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // False when another process holds the lock of this game folder.
    bool acquire(const std::filesystem::path& gameFolder);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::string file_;
};

}  // namespace velk::platform
