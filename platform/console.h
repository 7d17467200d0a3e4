// SPDX-License-Identifier: MIT
#pragma once
// The console of the author tools: prompts and the final key wait, both only
// when a person sits at the terminal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::platform {

bool stdinIsTerminal();
// True when the output goes to a terminal, where a line that a carriage
// return starts again can show progress; in a file or a pipe it would only
// run into the next line.
bool stdoutIsTerminal();

// The common command line of the tools: with --help or -h, prints `usage` and
// gives exit code 0; with --version, prints `version` (a line) and gives 0;
// with an option it does not know (an argument starting with "--") or more
// than `maxArgs` arguments, prints the usage to the error output and gives 2;
// otherwise nothing, and the tool goes on.
std::optional<int> checkToolArguments(const std::vector<std::string>& args, std::size_t maxArgs,
                                      std::string_view usage, std::string_view version);

// Prints the prompt (UTF-8) and reads one line; nothing at the end of input.
std::optional<std::string> promptLine(std::string_view prompt);

// Waits until a key (a line) arrives, when standard input is a terminal.
void pauseForKey(std::string_view messageUtf8);

}  // namespace velk::platform
