// SPDX-License-Identifier: MIT
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <system_error>

#include "platform/ascii.h"
#include "platform/encoding.h"

namespace fs = std::filesystem;

namespace velk::platform {
namespace {

std::string componentToUtf8(std::string_view cp932) {
    if (auto utf8 = cp932ToUtf8(cp932); !utf8.empty()) return utf8;
    return std::string(cp932);
}

fs::path canonicalGameFolder(const fs::path& gameFolder) {
    std::error_code ec;
    fs::path canonical = fs::canonical(gameFolder, ec);
    if (ec) {
        canonical = fs::absolute(gameFolder, ec).lexically_normal();
        // "games/game/" names the folder "game", as "games/game" does.
        if (!canonical.has_filename() && canonical != canonical.root_path()) canonical = canonical.parent_path();
    }
    return canonical;
}

// The first `digits` hex digits of the canonical path's 64-bit FNV-1a hash:
// safe in a file name, and the same in every build of the program.
std::string gameFolderHash(const fs::path& gameFolder, int digits) {
    const fs::path canonical = canonicalGameFolder(gameFolder);
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : canonical.native()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int n = 0, shift = 60; n < digits; ++n, shift -= 4) text += kHex[(hash >> shift) & 0xF];
    return text;
}

// "velkora-" and all 16 digits: two games never share a lock.
std::string gameLockName(const fs::path& gameFolder) { return "velkora-" + gameFolderHash(gameFolder, 16); }

// The player folder's own record of the game it belongs to: the canonical
// path of the game folder and a line end.
constexpr const char* kOwnerFile = "velkora-game";
// A record longer than any path (PATH_MAX is 4096) is no record of ours.
constexpr std::size_t kOwnerFileMax = 4096 + 1;

std::optional<fs::path> recordedOwner(const fs::path& folder) {
    const auto bytes = readPlayerFile(folder / kOwnerFile, kOwnerFileMax);
    if (!bytes || bytes->empty() || bytes->back() != '\n') return std::nullopt;
    return fs::path(std::string(bytes->begin(), bytes->end() - 1));
}

void recordOwner(const fs::path& folder, const fs::path& canonicalGame) {
    const std::string text = canonicalGame.native() + "\n";
    replaceFileDurably(folder / kOwnerFile, text.data(), text.size());
}

}  // namespace

const GameFiles::Listing* GameFiles::listed(const fs::path& folder) const {
    auto it = listings_.find(folder);
    return it != listings_.end() ? &it->second : nullptr;
}

const GameFiles::Listing& GameFiles::listing(const fs::path& folder) {
    if (const Listing* known = listed(folder)) return *known;
    Listing names;
    std::error_code ec;
    for (fs::directory_iterator dir(folder.empty() ? fs::path(".") : folder, ec), end; !ec && dir != end;
         dir.increment(ec)) {
        std::string real = dir->path().filename().string();
        names.folded.emplace(foldAsciiBytes(real), real);
        names.exact.insert(std::move(real));
    }
    return listings_.emplace(folder, std::move(names)).first->second;
}

// /dev/null is a device, never a folder: no path under it exists or can be made.
const fs::path kNowhere = "/dev/null/nowhere";

namespace {

// Where a refused name leads.
const fs::path& kRefusedPath = kNowhere;

bool within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

}  // namespace

bool leadsInside(const fs::path& file, const std::vector<fs::path>& folders) {
    std::error_code ec;
    const fs::path full = file.is_absolute() ? file : fs::current_path(ec) / file;
    const fs::path real = fs::weakly_canonical(full, ec);
    return !ec && std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return within(real, f); });
}

void GameFiles::confineTo(std::vector<fs::path> folders) {
    confinedTo_.clear();
    workingSeen_.clear();
    for (const fs::path& f : folders) {
        std::error_code ec;
        const fs::path canonical = fs::canonical(f, ec);
        if (!ec) confinedTo_.push_back(canonical);
    }
    invalidate();
}

// A name relative to the working folder stays inside when the working
// folder's real path does and no part of the name that exists is a link:
// one look at each part (most names have one) instead of the real path's
// every folder. Anything else (a climb, a link) is left to leadsInside,
// which follows links.
bool GameFiles::insideByItsParts(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute()) return false;
    std::error_code ec;
    const fs::path working = fs::current_path(ec);
    if (ec) return false;
    if (working != workingSeen_) {
        const fs::path real = fs::canonical(working, ec);
        workingInside_ = !ec && std::any_of(confinedTo_.begin(), confinedTo_.end(),
                                            [&](const fs::path& f) { return within(real, f); });
        workingSeen_ = working;
    }
    if (!workingInside_) return false;
    fs::path prefix;
    for (const fs::path& part : relative) {
        if (part == ".." || part == ".") return false;
        prefix /= part;
        const fs::file_status st = fs::symlink_status(prefix, ec);
        // What does not exist is taken as it is spelled, as leadsInside takes it.
        if (st.type() == fs::file_type::not_found) return true;
        if (ec || st.type() == fs::file_type::symlink) return false;
    }
    return true;
}

fs::path GameFiles::resolve(std::string_view cp932Name) {
    fs::path result = resolveUnconfined(cp932Name);
    if (confinedTo_.empty() || insideByItsParts(result) || leadsInside(result, confinedTo_)) return result;
    refusals_.emplace_back(cp932Name);
    return kRefusedPath;
}

bool GameFiles::staysInside(std::string_view cp932Name) {
    std::error_code ec;
    const fs::path root = fs::canonical(fs::current_path(ec), ec);
    return ec || leadsInside(resolveUnconfined(cp932Name), {root});
}

fs::path GameFiles::resolveUnconfined(std::string_view cp932Name) {
    fs::path result;
    std::size_t start = 0;
    bool absolute = !cp932Name.empty() && (cp932Name[0] == '/' || cp932Name[0] == '\\');
    if (absolute) result = "/";
    while (start <= cp932Name.size()) {
        // Split at `/` and `\`; a `\` that is the trail byte of a two-byte
        // character is not a separator.
        std::size_t end = start;
        while (end < cp932Name.size() && cp932Name[end] != '/' && cp932Name[end] != '\\') {
            if (isLeadByte(static_cast<unsigned char>(cp932Name[end])) && end + 1 < cp932Name.size()) ++end;
            ++end;
        }
        std::string_view part = cp932Name.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            result /= "..";
            continue;
        }
        std::string name = componentToUtf8(part);
        // An entry spelled exactly as asked wins over others that differ in
        // case. While the folder is not listed, one lookup of the exact name
        // answers that without listing it: the folders of an absolute path
        // (the temporary folder's /tmp) may hold thousands of entries, and
        // every write of a game file drops the listings.
        const Listing* known = listed(result);
        std::error_code ec;
        const bool exact = known ? known->exact.count(name) != 0 : fs::exists(fs::symlink_status(result / name, ec));
        if (!exact) {
            const Listing& names = listing(result);
            if (!names.exact.count(name)) {
                auto it = names.folded.find(foldAsciiBytes(name));
                if (it != names.folded.end()) name = it->second;
            }
        }
        result /= name;
    }
    return result;
}

bool GameFiles::exists(std::string_view cp932Name) {
    std::error_code ec;
    return fs::is_regular_file(resolve(cp932Name), ec);
}

std::optional<std::uintmax_t> GameFiles::size(std::string_view cp932Name) {
    std::error_code ec;
    const fs::path p = resolve(cp932Name);
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(p, ec);
    if (ec) return std::nullopt;
    return size;
}

std::optional<std::vector<std::uint8_t>> GameFiles::read(std::string_view cp932Name, std::size_t maxBytes) {
    return readHostFile(resolve(cp932Name), maxBytes);
}

std::optional<std::vector<std::uint8_t>> readHostFile(const fs::path& p, std::size_t maxBytes) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > maxBytes) return std::nullopt;
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> readPlayerFile(const fs::path& file, std::size_t maxBytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::vector<std::uint8_t>> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == bytes.size()) result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

bool isPlayerFile(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(file, ec));
}

bool GameFiles::write(std::string_view cp932Name, const void* data, std::size_t size) {
    PendingFile pending(resolve(cp932Name));
    if (!pending.created()) return false;
    {
        std::ofstream out(pending.path(), std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.flush();
        if (!out) return false;
    }
    const bool committed = pending.commit();
    invalidate();
    return committed;
}

bool writeHostFile(const fs::path& file, const void* data, std::size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.flush();
    return static_cast<bool>(out);
}

bool GameFiles::remove(std::string_view cp932Name) {
    std::error_code ec;
    bool removed = fs::remove(resolve(cp932Name), ec);
    invalidate();
    return removed && !ec;
}

bool GameFiles::createEmpty(std::string_view cp932Name) {
    std::ofstream out(resolve(cp932Name), std::ios::binary | std::ios::trunc);
    invalidate();
    return static_cast<bool>(out);
}

fs::path GameFiles::absolute(std::string_view cp932Name) {
    const fs::path resolved = resolve(cp932Name);
    std::error_code ec;
    fs::path p = fs::absolute(resolved, ec);
    return ec ? resolved : p.lexically_normal();
}

std::vector<std::string> GameFiles::folderFiles(std::string_view cp932Folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::path folder = resolve(cp932Folder);
    if (folder.empty()) folder = ".";  // the working folder itself
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (auto name = utf8ToCp932(it->path().filename().string())) names.push_back(std::move(*name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool replaceFileDurably(const fs::path& file, const void* data, std::size_t size) {
    PendingFile pending(file);
    if (!pending.created()) return false;
    const int fd = ::open(pending.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The content reaches the disk before the name does.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || !pending.commit()) return false;
    // The rename itself is durable only once the folder is flushed.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<PlayerFolderChoice> playerDataFolderFor(const fs::path& gameFolder, bool writable,
                                                     const char* xdgDataHome, const char* home) {
    if (writable) return PlayerFolderChoice{gameFolder, {}};
    fs::path base;
    if (xdgDataHome && *xdgDataHome == '/')
        base = xdgDataHome;
    else if (home && *home == '/')
        base = fs::path(home) / ".local" / "share";
    else
        return std::nullopt;
    std::string name = canonicalGameFolder(gameFolder).filename().string();
    if (name.empty()) name = "game";  // the root folder
    // Eight hex digits (32 bits) tell apart the games of one name a player
    // has; the recorded owner catches the rare pair that still meets.
    const fs::path own = base / "velkora" / (name + "-" + gameFolderHash(gameFolder, 8));
    return PlayerFolderChoice{own, base / "velkora" / name};
}

PlayerFolderClaim claimPlayerFolder(const PlayerFolderChoice& choice, const fs::path& gameFolder,
                                    std::optional<std::uintmax_t> readMarksSize) {
    std::error_code ec;
    const fs::path game = canonicalGameFolder(gameFolder);
    const auto isFolder = [&](const fs::path& p) {
        return fs::is_directory(fs::symlink_status(p, ec)) && !fs::is_symlink(fs::symlink_status(p, ec));
    };
    if (choice.earlier.empty()) return PlayerFolderClaim::Own;  // the game folder itself
    if (isFolder(choice.folder)) {
        if (!recordedOwner(choice.folder)) recordOwner(choice.folder, game);
        return PlayerFolderClaim::Own;
    }
    PlayerFolderClaim claim = PlayerFolderClaim::Own;
    if (isFolder(choice.earlier)) {
        // The folder of the older form (the game folder's name alone) may
        // hold another game of the same name: it is this game's when it says
        // so, or when it says nothing and its read marks (one bit per byte of
        // the scenario) fit this game's scenario.
        bool ours = false;
        if (const auto owner = recordedOwner(choice.earlier)) {
            ours = *owner == game;
        } else {
            const fs::path marks = choice.earlier / "kidoku.dat";
            const bool hasMarks = fs::is_regular_file(fs::symlink_status(marks, ec));
            ours = !hasMarks || !readMarksSize || fs::file_size(marks, ec) == *readMarksSize;
        }
        if (ours) {
            fs::rename(choice.earlier, choice.folder, ec);
            claim = ec ? PlayerFolderClaim::Own : PlayerFolderClaim::TookOver;
        } else {
            claim = PlayerFolderClaim::LeftEarlier;
        }
    }
    fs::create_directories(choice.folder, ec);
    if (isFolder(choice.folder)) recordOwner(choice.folder, game);
    return claim;
}

bool isInstalledFolder(const fs::path& canonical) {
    for (const char* top : {"/usr", "/opt"}) {
        const fs::path root = top;
        auto [end, at] = std::mismatch(root.begin(), root.end(), canonical.begin(), canonical.end());
        if (end == root.end()) return true;
    }
    return false;
}

std::optional<PlayerFolder> playerDataFolder(std::optional<std::uintmax_t> readMarksSize) {
    const fs::path game = ".";
    bool writable = false;
    if (!isInstalledFolder(canonicalGameFolder(game))) {
        PendingFile probe(game / "probe");
        writable = probe.created();
    }
    const std::optional<PlayerFolderChoice> choice =
        playerDataFolderFor(game, writable, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (!choice) return std::nullopt;
    return PlayerFolder{choice->folder, claimPlayerFolder(*choice, game, readMarksSize), choice->earlier};
}

bool writablePlace(const fs::path& file) {
    std::error_code ec;
    if (file.empty() || fs::is_directory(file, ec)) return false;
    if (fs::exists(file, ec)) return ::access(file.c_str(), W_OK) == 0;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::optional<LocalTime> fileModifiedLocalTime(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::tm tm{};
    const std::time_t t = st.st_mtime;
    if (!localtime_r(&t, &tm)) return std::nullopt;
    LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    return lt;
}

bool folderHoldsAnyOf(const fs::path& folder, const std::vector<std::string>& names) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const std::string& wanted : names)
            if (equalFoldedAscii(name, wanted) && it->is_regular_file(ec)) return true;
    }
    return false;
}

std::optional<fs::path> programFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !self.is_absolute()) return std::nullopt;
    return self.parent_path();
}

bool setWorkingFolder(const fs::path& folder) {
    std::error_code ec;
    fs::current_path(folder, ec);
    return !ec;
}

PendingFile::PendingFile(const fs::path& target) : target_(target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    // 62^6 names: a clash with another writer is rare, and a hundred of
    // them in a row means the folder is the trouble.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".velk";
        for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
        const fs::path candidate = folder / name;
        // O_EXCL: never an existing file; the mode goes through the umask
        // as for any file the tools write.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path_ = candidate;
            return;
        }
        if (errno != EEXIST) return;
    }
}

void removeStalePendingFiles(const fs::path& folder) {
    constexpr std::size_t kPendingNameBytes = 5 + 6;  // ".velk" and six letters or digits
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool pending = name.size() == kPendingNameBytes && name.starts_with(".velk") &&
                             std::all_of(name.begin() + 5, name.end(), [](char c) {
                                 return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                             });
        std::error_code kindError;
        if (pending && it->is_regular_file(kindError)) {
            std::error_code removeError;
            fs::remove(it->path(), removeError);
        }
    }
}

PendingFile::~PendingFile() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
}

bool PendingFile::commit() {
    if (path_.empty()) return false;
    std::error_code ec;
    fs::rename(path_, target_, ec);
    if (ec) return false;  // the destructor removes it
    path_.clear();
    return true;
}

namespace {

constexpr std::string_view kTempPrefix = "velkora-";
constexpr std::size_t kTempSuffixLength = 6;  // mkdtemp's XXXXXX
// The owner lock lies beside the folder (FOLDER.owner), so that the folder
// holds only what its owner puts there. It is made under another name,
// locked and then renamed: a folder being made is never taken for an
// abandoned one.
constexpr std::string_view kOwnerSuffix = ".owner";
constexpr std::string_view kOwnerMakingSuffix = ".owner-new";

fs::path ownerLockOf(const fs::path& folder, std::string_view suffix) {
    return folder.parent_path() / (folder.filename().string() + std::string(suffix));
}

fs::path tempBase() {
    const char* base = std::getenv("TMPDIR");
    return (base && *base) ? fs::path(base) : fs::path("/tmp");
}

}  // namespace

TempFolder::~TempFolder() { remove(); }

bool TempFolder::create() {
    remove();
    // TMPDIR first; /tmp when TMPDIR's name has no cp932 form (the games
    // name the files in it in cp932) or no folder can be made there.
    for (const fs::path& base : {tempBase(), fs::path("/tmp")}) {
        if (!utf8ToCp932(base.string())) continue;
        std::string pattern = (base / (std::string(kTempPrefix) + std::string(kTempSuffixLength, 'X'))).string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) continue;
        path_ = buf.data();
        break;
    }
    if (path_.empty()) return false;
    // Without the lock the folder still serves; it is only never swept.
    const fs::path making = ownerLockOf(path_, kOwnerMakingSuffix);
    const int fd = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && ::rename(making.c_str(), ownerLockOf(path_, kOwnerSuffix).c_str()) == 0) {
            ownerFd_ = fd;
        } else {
            ::close(fd);
            ::unlink(making.c_str());
        }
    }
    return true;
}

void TempFolder::remove() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ownerFd_ >= 0) {
        ::unlink(ownerLockOf(path_, kOwnerSuffix).c_str());
        ::close(ownerFd_);
    }
    ownerFd_ = -1;
    path_.clear();
}

int removeAbandonedTempFolders() {
    // Read with readdir: every start pays for this look, and a shared
    // temporary folder may hold thousands of other programs' files.
    const fs::path base = tempBase();
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(base.c_str()), ::closedir);
    if (!listing) return 0;
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() == kTempPrefix.size() + kTempSuffixLength && name.starts_with(kTempPrefix))
            candidates.emplace_back(name);
    }
    int removed = 0;
    for (const std::string& name : candidates) {
        const fs::path folder = base / name;
        // Not through a link, and only what this user made: the base may be
        // shared with others.
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        const fs::path lock = ownerLockOf(folder, kOwnerSuffix);
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Held while removing: a second sweep at the same moment skips it.
            std::error_code removeError;
            if (fs::remove_all(folder, removeError) > 0 && !removeError) {
                ::unlink(lock.c_str());
                ++removed;
            }
        }
        ::close(fd);
    }
    return removed;
}

InstanceLock::~InstanceLock() { release(); }

namespace {

bool sameFile(int fd, const std::string& path) {
    struct stat opened{}, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

}  // namespace

namespace {

// An absolute folder itself (not a link), the player's, that no one else may
// enter.
bool privateFolder(const fs::path& folder) {
    struct stat st {};
    return folder.is_absolute() && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

fs::path absoluteOrEmpty(const char* path) {
    return (path && *path == '/') ? fs::path(path) : fs::path();
}

}  // namespace

namespace {

// `velkora` in $XDG_CACHE_HOME (~/.cache when unset or relative), made
// private or found so.
std::optional<fs::path> privateCacheFolder(const char* cacheHome, const char* home) {
    fs::path cache = absoluteOrEmpty(cacheHome);
    if (cache.empty()) {
        const fs::path homeFolder = absoluteOrEmpty(home);
        if (homeFolder.empty()) return std::nullopt;
        cache = homeFolder / ".cache";
    }
    std::error_code ec;
    fs::create_directories(cache, ec);
    const fs::path folder = cache / "velkora";
    // Made private from the start; one found must be private already (it is
    // the player's to have loosened, not ours to take over).
    ::mkdir(folder.c_str(), 0700);
    if (!privateFolder(folder)) return std::nullopt;
    return folder;
}

}  // namespace

std::optional<fs::path> privateLockFolder(const char* runtimeDir, const char* cacheHome, const char* home) {
    const fs::path runtime = absoluteOrEmpty(runtimeDir);
    if (!runtime.empty() && privateFolder(runtime)) return runtime;
    return privateCacheFolder(cacheHome, home);
}

std::optional<fs::path> composeCacheFolder(const char* composeCache, const char* cacheHome, const char* home) {
    if (composeCache && *composeCache) return std::nullopt;  // the player's choice
    const fs::path homeFolder = absoluteOrEmpty(home);
    std::error_code ec;
    if (!homeFolder.empty() && fs::is_directory(homeFolder / ".compose-cache", ec)) return std::nullopt;
    const std::optional<fs::path> cache = privateCacheFolder(cacheHome, home);
    if (!cache) return std::nullopt;
    const fs::path folder = *cache / "compose";
    ::mkdir(folder.c_str(), 0700);
    if (!privateFolder(folder)) return std::nullopt;
    return folder;
}

void keepComposeTables() {
    const std::optional<fs::path> folder =
        composeCacheFolder(std::getenv("XCOMPOSECACHE"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    // Set but empty is no choice: libX11 would then keep the table nowhere.
    if (folder)
        ::setenv("XCOMPOSECACHE", folder->c_str(), 1);
    else if (const char* chosen = std::getenv("XCOMPOSECACHE"); chosen && !*chosen)
        ::unsetenv("XCOMPOSECACHE");
}

bool InstanceLock::acquire(const fs::path& gameFolder) {
    release();
    const std::optional<fs::path> folder =
        privateLockFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    if (!folder) return true;  // No private place for a lock: do not refuse to run.
    std::string file = (*folder / (gameLockName(gameFolder) + "-" + std::to_string(getuid()) + ".lock")).string();
    // The holder removes the file as it lets go: a start that opened the
    // file just before that locks a file no longer in the folder, sees so,
    // and tries again with a new one. Each try follows a removal by another
    // start of the same game; a few cover any number of starts at once.
    constexpr int Tries = 8;
    for (int i = 0; i < Tries; ++i) {
        // Never through a link, and only a plain file of the player's own.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) return true;  // No lock file possible: do not refuse to run.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
            ::close(fd);
            return true;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        if (sameFile(fd, file)) {
            fd_ = fd;
            file_ = std::move(file);
            return true;
        }
        ::close(fd);
    }
    return true;  // Starts that keep replacing the file: do not refuse to run.
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    // Removed while still locked, so that no start can lock it in between
    // and then lose it to the removal.
    if (sameFile(fd_, file_)) ::unlink(file_.c_str());
    flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    file_.clear();
}

}  // namespace velk::platform
