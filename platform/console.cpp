// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace velk::platform {

// Handles the standard streams for command-line tools: options are answered with an exit code that
// is handed back to the caller, prompts are flushed before the read, and the closing wait asks
// stdinIsTerminal first.
bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::optional<int> checkToolArguments(const std::vector<std::string>& args, std::size_t maxArgs,
                                      std::string_view usage, std::string_view version) {
    const auto asked = [&](const char* flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };
    if (asked("--help") || asked("-h")) {
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    if (asked("--version")) {
        std::fwrite(version.data(), 1, version.size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    // Help and version have been answered by now, so `--help --bogus` still gives 0. An argument
    // with a single dash, such as `-x`, passes as an ordinary one.
    const bool unknownOption =
        std::any_of(args.begin(), args.end(), [](const std::string& a) { return a.rfind("--", 0) == 0; });
    if (unknownOption || args.size() > maxArgs) {
        std::fwrite(usage.data(), 1, usage.size(), stderr);
        return 2;
    }
    return std::nullopt;
}

std::optional<std::string> promptLine(std::string_view prompt) {
    std::fwrite(prompt.data(), 1, prompt.size(), stdout);
    std::fflush(stdout);
    std::string line;
    // An empty line gives an empty string, not nullopt.
    if (!std::getline(std::cin, line)) return std::nullopt;
    // getline leaves the carriage return of a CRLF line end in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void pauseForKey(std::string_view messageUtf8) {
    // Returns before printing, so a script with piped input is not held up.
    if (!stdinIsTerminal()) return;
    std::fwrite(messageUtf8.data(), 1, messageUtf8.size(), stdout);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}

}  // namespace velk::platform
