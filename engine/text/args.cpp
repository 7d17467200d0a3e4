/*
 * Argument readers that consume script text at the shared scriptBuffer position, plus a jump by
 * label name.
 */
#include "engine/text/args.h"

#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/script/variables.h"
#include "engine/shell/error_report.h"

namespace velk::text {

std::int32_t& readNumVarArg(std::string_view messageUtf8) {
    if (script::skipBlanks() != '%') shell::reportErrorf("構文エラー", messageUtf8);
    ++script::scriptBuffer.position;
    return script::numVar(script::readNumber());
}

// A colour comes back as the result with `other` left empty; any other text goes to `other` with
// nullopt.
std::optional<std::uint32_t> readColorOrString(std::string& other) {
    other.clear();
    if (script::skipBlanks() == '#') {
        // With '#' at 10, the digits are bytes 11 to 16 and reading resumes at 17.
        std::int32_t at = script::scriptBuffer.position + 1;
        std::string digits;
        for (std::int32_t i = 0; i < 6; ++i) digits.push_back(static_cast<char>(script::scriptByte(at + i)));
        std::uint32_t c = script::readColor(digits);
        script::scriptBuffer.position = at + 6;
        script::skipBlanks();
        return c;
    }
    std::string s = script::readString();
    if (!s.empty() && s[0] == '#') return script::readColor(std::string_view(s).substr(1));
    other = std::move(s);
    return std::nullopt;
}

void jumpTo(std::string_view label) {
    // Only one star is dropped: "*start" and "start" both look up "start".
    if (!label.empty() && label[0] == '*') label.remove_prefix(1);
    script::findLabel(label);
}

}  // namespace velk::text
