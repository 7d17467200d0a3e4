// SPDX-License-Identifier: MIT
#include "platform/desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/ascii.h"
#include "platform/files.h"

// Gives the engine its desktop services on a POSIX system: the local time, command line and ini
// parsing, the folders of mounted discs, remembered consent answers, and a child program that can
// send numbers back. The free functions keep no state between calls and report failure through
// their result. For a child, `start` sets the process id and the read end of a pipe,
// `takeMessages` drains that pipe into whole lines, and `running` collects the ended process. The
// process id and the pipe end independently, so messages can still be taken after the child has
// gone.
extern char** environ;

namespace velk::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Carriage returns go too, so text with CRLF line ends reads like any other. The result points
// into the given text and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The first descriptor after standard input, output and error.
[[maybe_unused]] constexpr int kChildChannelFd = 3;

// The whole text must be the number: "12a" and an empty text are refused. `out` may have been
// written even then ("12a" leaves 12), so callers have to look at the result first.
bool number(std::string_view s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// The length is tested first, which makes the fixed positions below valid to index.
std::optional<LocalTime> parseFixedTime(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS: 19 characters.
    if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    LocalTime lt;
    if (!number(t.substr(0, 4), lt.year) || !number(t.substr(5, 2), lt.month) || !number(t.substr(8, 2), lt.day) ||
        !number(t.substr(11, 2), lt.hour) || !number(t.substr(14, 2), lt.minute) || !number(t.substr(17, 2), lt.second))
        return std::nullopt;
    // Second 60 is let through for a leap second.
    if (lt.month < 1 || lt.month > 12 || lt.day < 1 || lt.day > 31 || lt.hour > 23 || lt.minute > 59 || lt.second > 60)
        return std::nullopt;
    return lt;
}

// A fixed time that cannot be parsed is passed over and the clock is used, just as with a null
// pointer.
LocalTime localTimeNow(const char* fixed) {
    if (fixed != nullptr)
        if (auto lt = parseFixedTime(fixed)) return *lt;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Splits a line by the Windows rules for quotes and backslashes. The first entry is the program
// name, which has simpler rules than the arguments after it; a blank line gives an empty list. A
// quote left open runs to the end of the line.
std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) return args;
    // The program name: no backslash rules, quotes only group.
    std::string program;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        char c = line[i];
        // The quote itself is dropped, and a backslash before it has no effect: `"C:\My Games\"`
        // gives `C:\My Games\`.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && isBlank(c)) break;
        program += c;
    }
    args.push_back(std::move(program));
    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string arg;
        quoted = false;
        // The loop is entered at a non-blank character, so `""` still yields an argument, an empty
        // one.
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            char c = line[i];
            if (c == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') {
                    ++n;
                    ++i;
                }
                // Backslashes are special only in front of a quote: each pair gives one backslash,
                // and an odd one left over makes the quote literal. With three and a quote, n = 3
                // gives one backslash and a literal quote. With two, one backslash is written and
                // the quote stays unread, so the next round treats it as an opening or closing
                // one.
                if (i < line.size() && line[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Inside quotes a doubled quote stands for one literal quote, and the quoted part
                // goes on: `"a""b"` gives `a"b`.
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

// Returns the first match in file order; section and key are compared without regard to ASCII
// case. A section may appear more than once, since each header only switches `inSection`. A key
// with nothing after the equals sign gives an empty string, which differs from nullopt for a
// missing key or file.
std::optional<std::string> readIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string raw;
    bool inSection = false;
    while (std::getline(in, raw)) {
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // A header without its closing bracket matches no section, and it also ends the one
            // before it.
            inSection = close != std::string_view::npos && equalFoldedAscii(trim(line.substr(1, close - 1)), trim(section));
            continue;
        }
        if (!inSection) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !equalFoldedAscii(trim(line.substr(0, eq)), trim(key))) continue;
        std::string_view value = trim(line.substr(eq + 1));
        // One pair of matching quotes is taken off after trimming, so blanks inside them survive.
        // The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                  (value.front() == '\'' && value.back() == '\'')))
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return std::nullopt;
}

namespace {

// A mount table field: blanks, tabs, newlines and backslashes are written
// as three octal digits after a backslash.
std::string unescapeMountField(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            // For `\040` this is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

}  // namespace

// Takes the table as text, so it does not depend on the running system. Folders come out in table
// order, and lines with fewer than three fields are passed over.
std::vector<std::filesystem::path> opticalDiscFolders(std::string_view mountTable) {
    std::vector<std::filesystem::path> folders;
    std::size_t start = 0;
    while (start < mountTable.size()) {
        std::size_t end = mountTable.find('\n', start);
        if (end == std::string_view::npos) end = mountTable.size();
        const std::string_view line = mountTable.substr(start, end - start);
        start = end + 1;
        // device, folder, file system type, options, ...
        std::vector<std::string_view> fields;
        std::size_t at = 0;
        while (at < line.size() && fields.size() < 3) {
            const std::size_t blank = line.find(' ', at);
            const std::size_t stop = blank == std::string_view::npos ? line.size() : blank;
            // Repeated blanks would give empty fields and shift the ones after them, so those are
            // not stored.
            if (stop > at) fields.push_back(line.substr(at, stop - at));
            at = stop + 1;
        }
        // The folder is unescaped only after the split; done earlier, a blank in its name would
        // cut it in two.
        if (fields.size() == 3 && (fields[2] == "iso9660" || fields[2] == "udf"))
            folders.emplace_back(unescapeMountField(fields[1]));
    }
    return folders;
}

// When the table cannot be opened the text is empty, and so is the list.
std::vector<std::filesystem::path> opticalDiscFolders() {
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    const std::string table{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return opticalDiscFolders(table);
}

std::filesystem::path registryFile() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME is tried instead. With
    // neither usable the path is empty, which callers must test for.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        base = std::filesystem::path(home) / ".config";
    else
        return {};
    return base / "velkora" / "registry.ini";
}

std::filesystem::path consentFile() {
    const std::filesystem::path registry = registryFile();
    // Without this test an empty registry path would turn into a bare `consent.txt` in the working
    // folder.
    return registry.empty() ? registry : registry.parent_path() / "consent.txt";
}

namespace {

// One line of the consent file: `yes` or `no`, the game and the target, separated by tabs.
struct ConsentLine {
    bool yes = false;
    std::string game;
    std::string target;
};

// A file that cannot be opened gives no lines. Lines without two tabs or with another answer are
// skipped; everything after the second tab belongs to the target.
std::vector<ConsentLine> readConsent(const std::filesystem::path& file) {
    std::vector<ConsentLine> lines;
    std::ifstream in(file, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::size_t a = line.find('\t');
        const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        const std::string answer = line.substr(0, a);
        if (answer != "yes" && answer != "no") continue;
        lines.push_back({answer == "yes", line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return lines;
}

}  // namespace

// The last matching line counts. nullopt means no answer is on record, which is not the same as a
// stored no.
std::optional<bool> storedConsent(const std::filesystem::path& file, std::string_view game, std::string_view target) {
    if (file.empty()) return std::nullopt;
    std::optional<bool> answer;
    for (const ConsentLine& l : readConsent(file))
        if (l.game == game && l.target == target) answer = l.yes;
    return answer;
}

bool storeConsent(const std::filesystem::path& file, std::string_view game, std::string_view target, bool yes) {
    // A tab or line break inside a name would be read back as a field or line boundary, so such
    // names are refused.
    const auto plain = [](std::string_view s) { return s.find_first_of("\t\r\n") == std::string_view::npos; };
    if (file.empty() || !plain(game) || !plain(target)) return false;
    std::vector<ConsentLine> lines = readConsent(file);
    // Dropping the older answers first leaves one line for this game and target, however often the
    // answer changes.
    std::erase_if(lines, [&](const ConsentLine& l) { return l.game == game && l.target == target; });
    lines.push_back({yes, std::string(game), std::string(target)});
    std::string text;
    for (const ConsentLine& l : lines) text += std::string(l.yes ? "yes" : "no") + "\t" + l.game + "\t" + l.target + "\n";
    std::error_code ec;
    // The error code is not looked at: if the folder cannot be made, writing the file fails and
    // gives the result.
    std::filesystem::create_directories(file.parent_path(), ec);
    return replaceFileDurably(file, text.data(), text.size());
}

// Searches the folders in order and gives the first match. A name containing a slash is refused,
// since it would lead out of the listed folders.
std::optional<std::filesystem::path> findProgram(std::string_view name, const char* path) {
    if (name.empty() || name.find('/') != std::string_view::npos || path == nullptr) return std::nullopt;
    std::string_view rest = path;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // Empty and relative entries would mean the working folder or one below it, so they are
        // skipped.
        if (!entry.empty() && entry.front() == '/') {
            const std::filesystem::path file = std::filesystem::path(entry) / name;
            struct stat st {};
            // The file type is tested as well, because a folder also passes the X_OK test when it
            // may be entered.
            if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

ChildProgram::~ChildProgram() {
    if (channel_ >= 0) ::close(channel_);
}

// Refuses while an earlier child is still on record; `running` clears `pid_` once that child has
// ended. True means the process was created.
bool ChildProgram::start(const std::vector<std::string>& argv, bool withChannel) {
    if (argv.empty() || argv[0].empty() || pid_ > 0) return false;
#ifdef __EMSCRIPTEN__
    // A page starts no programs.
    static_cast<void>(withChannel);
    return false;
#else
    // A bare name is found in the absolute folders of PATH only; a name with
    // a folder is taken as given.
    std::string program = argv[0];
    if (program.find('/') == std::string::npos) {
        const std::optional<std::filesystem::path> found = findProgram(program, std::getenv("PATH"));
        if (!found) return false;
        program = found->string();
    }
    // These pointers refer to the strings in `argv`, which outlive the call. The child sees the
    // name as it was given, even when `program` now holds the full path found for it.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int fds[2] = {-1, -1};
    std::vector<std::string> env;
    if (withChannel) {
        // The read end stays with us only; the write end is the child's.
        if (::pipe(fds) != 0) return false;
        ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        // Tells the child which descriptor to write its numbers to.
        env.push_back(std::string(kWindowChannelVariable) + "=" + std::to_string(kChildChannelFd));
    }
    // An inherited copy of the variable is left out, so the child never sees a channel that is not
    // its own.
    const std::string prefix = std::string(kWindowChannelVariable) + "=";
    for (char** v = environ; v != nullptr && *v != nullptr; ++v)
        if (std::string_view(*v).rfind(prefix, 0) != 0) env.emplace_back(*v);
    // Filled only once `env` is complete: a later push_back could move the strings and leave these
    // pointers dangling.
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    // The program gets the channel as descriptor 3 and none of the
    // engine's other files (its window connection, the trace).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so the write end is copied to descriptor 3
    // before everything from 4 up is closed.
    if (withChannel) posix_spawn_file_actions_adddup2(&actions, fds[1], kChildChannelFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, withChannel ? kChildChannelFd + 1 : kChildChannelFd);
    // The engine blocks the signals that ask it to end (they reach it as a
    // request); the program it starts gets none blocked, as from a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end has to go, or the read end would never report the end of input
    // after the child exits.
    if (withChannel) ::close(fds[1]);
    // posix_spawn returns the error number itself, and 0 on success.
    if (rc != 0) {
        if (withChannel) ::close(fds[0]);
        return false;
    }
    pid_ = pid;
    channel_ = withChannel ? fds[0] : -1;
    return true;
#endif
}

// Reads whatever has arrived without waiting, then turns each finished line into a message.
void ChildProgram::readChannel() {
    if (channel_ < 0) return;
    char buf[256];
    for (;;) {
        // The read end is non-blocking: with nothing waiting, read gives -1 and the loop ends with
        // the channel still open.
        ssize_t n = ::read(channel_, buf, sizeof buf);
        if (n > 0) {
            pending_.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {  // every writer has gone
            ::close(channel_);
            channel_ = -1;
        }
        break;
    }
    std::size_t lf;
    // Text after the last line feed stays in `pending_` for the next call: "12\n7" yields 12 now
    // and keeps "7". A line that is not a whole number is dropped.
    while ((lf = pending_.find('\n')) != std::string::npos) {
        int id = 0;
        std::string_view line = trim(std::string_view(pending_).substr(0, lf));
        if (number(line, id)) messages_.push_back(id);
        pending_.erase(0, lf + 1);
    }
}

// Hands over the messages in order of arrival and leaves the list empty, so each is delivered
// once.
std::vector<int> ChildProgram::takeMessages() {
    readChannel();
    return std::exchange(messages_, {});
}

// Asks without waiting. Once the child has ended, waitpid also collects it, and its exit status is
// not kept.
bool ChildProgram::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    // An interrupted call says nothing about the child, so it counts as still running until the
    // next one.
    if (r < 0 && errno == EINTR) return true;
    // The system may give the number to another process after this, so it must not be waited on
    // again.
    pid_ = -1;
    return false;
}

}  // namespace velk::platform
