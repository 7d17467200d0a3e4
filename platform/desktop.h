// SPDX-License-Identifier: MIT
#pragma once
// The desktop around the game: the local clock, values that an installer or
// the player left in ini files, and other programs started beside the engine
// (never through a shell: the scenario's text is only ever an argument).
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace velk::platform {

// The local date and time now; `fixed` (YYYY-MM-DDTHH:MM:SS) instead when it
// parses, for reproducible runs.
LocalTime localTimeNow(const char* fixed);
std::optional<LocalTime> parseFixedTime(std::string_view text);

// A command line split into arguments by the rules of the system the games
// were written for: the program name up to the first blank or inside quotes;
// then blanks separate, quotes group, 2n backslashes before a quote give n
// and open or close quoting, 2n+1 give n and a literal quote, other
// backslashes stay, and "" inside quotes is a literal quote.
std::vector<std::string> splitCommandLine(std::string_view line);

// The value of `key` in `[section]` of an ini file, as the classic profile
// reader gives it: names compared ignoring ASCII case, blanks around the
// value dropped, one pair of surrounding quotes removed. Nothing when the file, the section or the key is missing.
std::optional<std::string> readIniValue(const std::filesystem::path& file, std::string_view section,
                                        std::string_view key);

// Where the mounted optical discs are (the folders of every mount of an
// iso9660 or udf file system), in the order of the mount table; the table's
// own text for the parser, /proc/self/mounts for the live list.
std::vector<std::filesystem::path> opticalDiscFolders(std::string_view mountTable);
std::vector<std::filesystem::path> opticalDiscFolders();

// The per-user file that stands in for the registry:
// $XDG_CONFIG_HOME/velkora/registry.ini (~/.config when unset).
std::filesystem::path registryFile();

// The player's answers to a game's requests to start a program or open
// something: $XDG_CONFIG_HOME/velkora/consent.txt (~/.config when unset), a
// line each, "yes" or "no", the game folder and the target, separated by
// tabs. Empty when the player has no configuration folder.
std::filesystem::path consentFile();
// The answer the player gave for this game and target; nothing when none.
std::optional<bool> storedConsent(const std::filesystem::path& file, std::string_view game, std::string_view target);
// Keeps the answer (replacing an older one); false when it cannot be kept
// (no folder, or a game or target holding a tab or a line break).
bool storeConsent(const std::filesystem::path& file, std::string_view game, std::string_view target, bool yes);

// The program `name` (without a folder) as the absolute folders of `path`
// (a PATH value) hold it, executable; empty and relative entries are passed
// over, as they would find it in the working folder, which is the game's.
std::optional<std::filesystem::path> findProgram(std::string_view name, const char* path);

// The environment variable through which a program started by `winexec`
// finds its channel to the engine: the number of a file descriptor open for
// writing, to which it writes window message numbers, one per line.
inline constexpr const char* kWindowChannelVariable = "VELKORA_WINDOW_FD";

// A program started beside the engine. With a channel, the engine reads the
// window messages it sends. `running` also reaps it once it has ended, so its
// owner asks now and then until it has.
class ChildProgram {
public:
    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Starts argv[0] (looked up in PATH when it holds no '/'); false when it
    // could not be started.
    bool start(const std::vector<std::string>& argv, bool withChannel);
    // Window messages sent since the last call, in order.
    std::vector<int> takeMessages();
    // False once the program has ended (its last messages stay readable).
    bool running();

private:
    void readChannel();
    pid_t pid_ = -1;
    int channel_ = -1;
    std::string pending_;
    std::vector<int> messages_;
};

}  // namespace velk::platform
