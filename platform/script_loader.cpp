/*
 * Reads a whole script file into memory for parseInputScript and turns an open or parse failure
 * into an exception naming the file.
 */
#include "platform/script_loader.h"

#include <fstream>
#include <sstream>

namespace velk::platform {

std::vector<ScriptAction> loadInputScript(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw InputScriptError("cannot read input script " + file.string());
    std::stringstream text;
    // An empty file sets failbit on text here, yet str() still gives the parser an empty string.
    text << in.rdbuf();
    std::string error;
    auto actions = parseInputScript(text.str(), error);
    if (!actions) throw InputScriptError(file.string() + ": " + error);
    return std::move(*actions);
}

}  // namespace velk::platform
