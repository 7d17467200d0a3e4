// SPDX-License-Identifier: MIT
#include "platform/script_loader.h"

#include <cstdint>
#include <fstream>
#include <system_error>
#include <sstream>

namespace velk::platform {

namespace {

// 64 MiB, as for the save files: far past any script a person or a recording
// writes (a line an action, a few dozen bytes each), and a bound on what a
// file named by mistake costs.
constexpr std::uintmax_t kMaxInputScriptBytes = std::uintmax_t{64} << 20;

}  // namespace

std::vector<ScriptAction> loadInputScript(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) throw InputScriptError("the input script is a folder: " + file.string());
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMaxInputScriptBytes)
        throw InputScriptError("the input script is larger than 64 MiB: " + file.string());
    std::ifstream in(file, std::ios::binary);
    if (!in) throw InputScriptError("cannot read input script " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto actions = parseInputScript(text.str(), error);
    if (!actions) throw InputScriptError(file.string() + ": " + error);
    return std::move(*actions);
}

}  // namespace velk::platform
