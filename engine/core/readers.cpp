// SPDX-License-Identifier: MIT
// The lexer: command names, numbers, strings, labels, colours and commas,
// read in place at the scenario position.
#include "engine/core/readers.h"

#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "platform/ascii.h"
#include "platform/encoding.h"

namespace velk::script {

namespace {

// A reference, so that ++pos(e) moves the scenario's one position, which all the readers share.
std::int32_t& pos(Engine& e) { return e.script.buffer.position; }

// At most `limit` bytes of `s`, never splitting a two-byte character.
std::string_view cutToCharacters(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return s;
    std::size_t n = 0;
    while (n < limit) {
        std::size_t step = platform::isLeadByte(static_cast<std::uint8_t>(s[n])) ? 2 : 1;
        // With a limit of 255, 254 single bytes and then a two-byte character stop here at n =
        // 254: the whole character is left out, not halved.
        if (n + step > limit) break;
        n += step;
    }
    return s.substr(0, n);
}

// Expects the position on the opening quote. There are no escapes: the next quote ends the
// literal. Scanning by bytes is enough, as the second byte of a CP932 character is never a quote.
std::string readLiteral(Engine& e) {
    ++pos(e);  // the opening quote
    std::string out;
    for (;;) {
        std::uint8_t b = currentByte(e);
        if (b == '"') break;
        // The end of the scenario is a line end that never closes the literal.
        if (b == '\n' || b == 0) shell::reportErrorf(e, "構文エラー", "文字列中に改行が有ります。");
        out.push_back(static_cast<char>(b));
        ++pos(e);
        // Checked after the byte is added, so the 255th byte is already an error and a literal
        // holds at most 254.
        if (out.size() == kMaxStringBytes) shell::reportErrorf(e, "構文エラー", "文字列が長すぎます。:%s", out);
    }
    ++pos(e);
    skipBlanks(e);
    return out;
}

// `(file)` or `[label]` followed by two strings: the first when the log
// holds the name, the second otherwise.
std::string readLogChoice(Engine& e, const NameLog& log, bool byLabel) {
    ++pos(e);
    std::string name = byLabel ? readLabel(e) : readString(e);
    // The name's reader has skipped the blanks behind it, so the closing bracket must be the
    // current byte.
    if (currentByte(e) != (byLabel ? ']' : ')'))
        shell::reportErrorf(e, "エラー", "ファイル文字列指定は(\"ファイル名\")という形式です。");
    ++pos(e);
    // Both strings are read before the log is asked, so the position ends behind the second
    // whichever is chosen. No comma stands between them: ("a.bmp")"x""y" gives x when the log
    // holds a.bmp, else y.
    std::string seen = readString(e);
    std::string notSeen = readString(e);
    return logContains(log, name) ? seen : notSeen;
}

}  // namespace

// Returns the byte it stops at without consuming it, so a caller can decide by it what to read
// next.
std::uint8_t skipBlanks(Engine& e) {
    while (isBlank(currentByte(e))) ++pos(e);
    return currentByte(e);
}

std::uint8_t skipBlanksAndLines(Engine& e) {
    for (std::uint8_t b = currentByte(e); isBlank(b) || b == '\n'; b = currentByte(e)) ++pos(e);
    return currentByte(e);
}

// From " Goto2 x" it makes the token goto2 and returns x, still unread. Where no name starts the
// token is left empty and no error is raised; that is up to the caller.
std::uint8_t readToken(Engine& e, Token& out) {
    skipBlanks(e);
    out.length = 0;
    for (;;) {
        std::uint8_t b = platform::foldAscii(currentByte(e));
        bool letter = (b >= 'a' && b <= 'z') || b == '_';
        // A digit counts only after the first character, so 2nd gives an empty token.
        bool digit = b >= '0' && b <= '9' && out.length > 0;
        if (!letter && !digit) break;
        out.text[out.length++] = static_cast<char>(b);
        ++pos(e);
        // This stops the length at 254, which leaves room in the 256-byte array for the closing
        // zero.
        if (out.length == kMaxStringBytes) shell::reportErrorf(e, "命令エラー", "長すぎるトークンです:%s", std::string(out.view()));
    }
    out.text[out.length] = 0;
    return skipBlanks(e);
}

std::int32_t readNumber(Engine& e) {
    std::uint8_t b = skipBlanks(e);
    if (b == '?') {
        ++pos(e);
        return readArrayElement(e);
    }
    if (b == '%') {
        ++pos(e);
        // The number behind % is read by this same function, so it nests: %%5 is the variable
        // whose number is held in variable 5.
        std::int32_t n = readNumber(e);
        skipBlanks(e);
        return numVar(e, n);
    }
    bool negative = false;
    if (b == '-') {
        negative = true;
        ++pos(e);
    } else if (b == '+') {
        ++pos(e);
    } else if (b < '0' || b > '9') {
        Token name;
        readToken(e, name);
        // No blanks need skipping here, as readToken has already passed those behind the name.
        if (const std::int32_t* v = findNumAlias(e, name.view())) return *v;
        shell::reportErrorf(e, "構文エラー", "数字がくるべきところに数字がありません。");
    }
    // Wrapping 32-bit arithmetic, as an 18-digit number is allowed.
    std::uint32_t value = 0;
    std::array<char, 20> digits{};
    std::size_t count = 0;
    for (b = currentByte(e); b >= '0' && b <= '9'; b = currentByte(e)) {
        digits[count++] = static_cast<char>(b);
        // The 19th digit is the error, so digits never overruns its 20 places.
        if (count == 19) shell::reportErrorf(e, "構文エラー", "数字が長すぎます。:%s", std::string(digits.data(), count));
        // Unsigned, so that overflow wraps and is well defined: 4294967297 becomes 1.
        value = value * 10u + static_cast<std::uint32_t>(b - '0');
        ++pos(e);
    }
    skipBlanks(e);
    // Negated while still unsigned, so -2147483648 comes out right although its positive value
    // does not fit a signed 32-bit number.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::string readString(Engine& e) {
    std::uint8_t b = skipBlanks(e);
    switch (b) {
        case '"':
            return readLiteral(e);
        case '$': {
            ++pos(e);
            // The variable's number is itself any number argument: $%3 reads the string variable
            // whose number is in numeric variable 3.
            std::int32_t n = readNumber(e);
            skipBlanks(e);
            // Appending can grow a variable past the 255 bytes of a string
            // argument; only its first 255 bytes are read back.
            return std::string(cutToCharacters(strVar(e, n), kMaxStringBytes));
        }
        case '(':
            return readLogChoice(e, e.script.fileLog, false);
        case '[':
            return readLogChoice(e, e.script.labelLog, true);
        default:
            break;
    }
    Token name;
    readToken(e, name);
    if (const std::string* s = findStrAlias(e, name.view())) return *s;
    shell::reportErrorf(e, "構文エラー", "文字列が来るべきところに文字列がありません。");
}

std::string readLabel(Engine& e) {
    std::uint8_t b = skipBlanks(e);
    CheckState& check = e.script.check;
    if (b == '*') {
        const std::int32_t at = pos(e);
        ++pos(e);
        // Kept before readToken moves on. Folding the case changes no lengths, so the token's
        // length also measures the name in the buffer.
        std::int32_t start = pos(e);
        Token name;
        readToken(e, name);
        // As written: lookups fold the case, messages show the name as the
        // author wrote it.
        std::string written(reinterpret_cast<const char*>(&e.script.buffer.bytes[static_cast<std::size_t>(start)]), name.length);
        // Checking mode collects the name with the position of its asterisk.
        if (check.active && check.inStatement) check.labelReferences.push_back({written, at});
        return written;
    }
    // Checking mode: a label in a string variable is known only at run time.
    if (b == '$' && check.active) {
        // Read only to move the position past the argument; the empty name returned is not
        // recorded as a reference.
        readString(e);
        return {};
    }
    if (b == '"' || b == '$') {
        const std::int32_t at = pos(e);
        std::string s = readString(e);
        if (s.empty() || s[0] != '*')
            shell::reportErrorf(e, "実行時エラー",
                                "ラベル名を指定すべきところで文字列が代わりに指定されましたが、文字列の先頭が*ではありません。");
        // In checking mode only a quoted literal gets this far, so the name recorded is the one
        // written in the scenario.
        if (check.active && check.inStatement) check.labelReferences.push_back({s.substr(1), at});
        return s.substr(1);
    }
    shell::reportErrorf(e, "構文エラー", "ラベル名が来るべきところにラベル名が来ませんでした。");
}

std::uint32_t readColor(Engine& e, std::string_view sixDigits) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        // A missing digit becomes a zero byte, which fails below like a wrong one; bytes after the
        // sixth are not looked at.
        std::uint8_t c = i < sixDigits.size() ? static_cast<std::uint8_t>(sixDigits[i]) : 0;
        std::uint32_t d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (platform::foldAscii(c) >= 'a' && platform::foldAscii(c) <= 'f') {
            d = platform::foldAscii(c) - 'a' + 10u;
        } else {
            shell::reportErrorf(e, "構文エラー",
                                "カラー指定が間違っています。HTMLと同じ形式（例：#75fe1b）で指定してください。");
        }
        // The first digit ends up highest: 7 and then 5 give 7 * 16 + 5 = 117, or 0x75.
        value = value * 16u + d;
    }
    return value;
}

// Leaves the position right behind the comma; the next reader skips the blanks that follow.
void expectComma(Engine& e) {
    if (skipBlanks(e) != ',') shell::reportErrorf(e, "構文エラー", "コンマが必要なところにコンマが有りません。");
    ++pos(e);
}

std::string foldName(std::string_view name) { return platform::foldAsciiCp932(name); }

// The one form in which log names are stored and compared: BMP/Title.BMP becomes bmp\title.bmp.
std::string normaliseLogName(std::string_view name) {
    std::string out = foldName(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (platform::isLeadByte(static_cast<std::uint8_t>(out[i])))
            ++i;
        else if (out[i] == '/')
            out[i] = '\\';
    }
    return out;
}

bool logContains(const NameLog& log, std::string_view name) {
    // Only the name asked for needs normalising, as addToLog stores names already in that form.
    std::string key = normaliseLogName(name);
    for (std::size_t i = 0; i < log.count; ++i)
        if (log.names[i] == key) return true;
    return false;
}

void addToLog(NameLog& log, std::string_view name) {
    // The full log is tested first, so the write below stays within its capacity; a name already
    // there is not added twice.
    if (log.count == log.names.size() || logContains(log, name)) return;
    log.names[log.count++] = normaliseLogName(name);
}

}  // namespace velk::script
