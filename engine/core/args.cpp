// SPDX-License-Identifier: MIT
#include "engine/core/args.h"

#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"

namespace velk::text {

// Reads the variable's number after the `%` and returns a reference, not a value, so the caller
// can assign through it.
std::int32_t& readNumVarArg(Engine& e, std::string_view messageUtf8) {
    if (script::skipBlanks(e) != '%') shell::reportErrorf(e, "構文エラー", messageUtf8);
    ++e.script.buffer.position;
    return script::numVar(e, script::readNumber(e));
}

std::optional<std::uint32_t> readColorOrString(Engine& e, std::string& other) {
    other.clear();
    if (script::skipBlanks(e) == '#') {
        // The position stays on the `#` while six digits are taken, then moves seven bytes at
        // once: from 100 to 107.
        std::int32_t at = e.script.buffer.position + 1;
        std::string digits;
        for (std::int32_t i = 0; i < 6; ++i) digits.push_back(static_cast<char>(script::scriptByte(e, at + i)));
        std::uint32_t c = script::readColor(e, digits);
        e.script.buffer.position = at + 6;
        script::skipBlanks(e);
        return c;
    }
    std::string s = script::readString(e);
    // A string such as "#ff8000" is passed on as "ff8000"; `other` stays empty then.
    if (!s.empty() && s[0] == '#') return script::readColor(e, std::string_view(s).substr(1));
    other = std::move(s);
    return std::nullopt;
}

void jumpTo(Engine& e, std::string_view label) {
    // Only one `*` is dropped, so "*start" and "start" search for the same label.
    if (!label.empty() && label[0] == '*') label.remove_prefix(1);
    script::findLabel(e, label);
}

}  // namespace velk::text
