// SPDX-License-Identifier: MIT
// Variables, arrays, aliases, limits and the commands that assign and
// compute.
#include "engine/core/variables.h"

#include <algorithm>
#include <limits>

#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"

namespace velk::script {

namespace {

// Carries out the scenario commands that assign, compute and declare, and keeps the lookups they
// share. A handler reads its arguments left to right from the script buffer, moving the one shared
// read position, and then stores into the tables under e.script. Arithmetic wraps at 32 bits, and
// the arithmetic handlers then let applyIntLimits pull limited variables back into bounds. Error
// reports do not return, so code after a check can rely on it having passed. The handlers are
// private here and reach the outside through the table that variableCommands hands out.
std::int32_t& pos(Engine& e) { return e.script.buffer.position; }

[[noreturn]] void variableOutOfRange(Engine& e, std::int32_t n) {
    shell::reportErrorf(e, "エラー", "変数番号%dは範囲外です。変数番号は0から4095までです。", n);
}

// The first argument must begin with `mark`; otherwise the command's own
// message. Steps over the mark.
void expectFirst(Engine& e, char mark, std::string_view messageUtf8, std::string_view titleUtf8 = "構文エラー") {
    // skipBlanks returns the byte it stops at without consuming it, which is why the mark still
    // has to be stepped over below.
    if (skipBlanks(e) != static_cast<std::uint8_t>(mark)) shell::reportErrorf(e, titleUtf8, messageUtf8);
    ++pos(e);
}

// Returns a reference into the variable table, so a handler can read its remaining arguments first
// and store the result last.
std::int32_t& numVarArg(Engine& e, std::string_view messageUtf8) {
    expectFirst(e, '%', messageUtf8);
    return numVar(e, readNumber(e));
}

std::string& strVarArg(Engine& e, std::string_view messageUtf8) {
    expectFirst(e, '$', messageUtf8);
    return strVar(e, readNumber(e));
}

// `%n,number`: the variable and the number after the comma.
std::pair<std::int32_t&, std::int32_t> numVarAndNumber(Engine& e, std::string_view messageUtf8) {
    // The pair carries the reference on, so `v` in a caller's structured binding is the variable
    // itself, while the number is a copy.
    std::int32_t& v = numVarArg(e, messageUtf8);
    expectComma(e);
    return {v, readNumber(e)};
}

// The sum is taken unsigned because signed overflow is undefined in C++: 2147483647 + 1 becomes
// -2147483648.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// --- arrays ---

enum class ArrayRefMode { Declaration, Element, Row };

// An array reference as written in the script, not yet checked against any declaration. In a
// declaration the bracketed numbers are the highest allowed indices, not positions.
struct ArrayRef {
    std::int32_t number = 0;
    std::array<std::int32_t, kMaxArrayDimensions> indices{};
    std::size_t count = 0;
};

// Expects the `?` to be behind the read position already. `5[2][3]` gives number 5, indices 2 and
// 3, and count 2; a number without brackets gives count 0.
ArrayRef readArrayRef(Engine& e, ArrayRefMode mode) {
    ArrayRef ref;
    ref.number = readNumber(e);
    skipBlanks(e);
    while (currentByte(e) == '[') {
        // Tested before the store, so count cannot run past the fixed index array. The mode only
        // chooses the message.
        if (ref.count == kMaxArrayDimensions) {
            if (mode == ArrayRefMode::Declaration) shell::reportErrorf(e, "エラー", "配列の次元が多すぎます。最大20次元です。");
            shell::reportErrorf(e, "エラー", "配列の添字指定が間違っています。");
        }
        ++pos(e);
        ref.indices[ref.count++] = readNumber(e);
        if (currentByte(e) != ']') shell::reportErrorf(e, "エラー", "配列変数指定が間違っています。");
        ++pos(e);
    }
    skipBlanks(e);
    return ref;
}

// A linear search, because array numbers are chosen by the script and say nothing about the row.
// Null means undeclared, which locate reports and cmdDim requires.
ArrayRecord* findArray(Engine& e, std::int32_t number) {
    ArrayTable& t = e.script.arrays;
    for (std::int32_t i = 0; i < t.count; ++i)
        if (t.arrays[static_cast<std::size_t>(i)].number == number) return &t.arrays[static_cast<std::size_t>(i)];
    return nullptr;
}

// The array and the offset of the element (or of the row's first element)
// that the indices name; one index fewer than the dimensions in row mode.
std::pair<ArrayRecord&, std::size_t> locate(Engine& e, const ArrayRef& ref, ArrayRefMode mode) {
    ArrayRecord* a = findArray(e, ref.number);
    std::size_t wanted = a ? a->dimensions - (mode == ArrayRefMode::Row ? 1 : 0) : 0;
    // Row mode needs a dimension to leave open. With none, the subtraction above would wrap around
    // to a huge count, so that case is tested for itself.
    if (!a || (mode == ArrayRefMode::Row && a->dimensions == 0) || ref.count != wanted)
        shell::reportErrorf(e, "エラー", "配列の添字指定が間違っています。");
    std::size_t offset = 0;
    // The last index varies fastest. With maxima 2 and 3 the sizes are 3 and 4, so [1][2] gives (0
    // * 3 + 1) * 4 + 2 = 6. In row mode the absent last index counts as 0, so [1] gives 4, the
    // start of that row.
    for (std::size_t d = 0; d < a->dimensions; ++d) {
        std::int32_t index = 0;
        if (d < ref.count) {
            index = ref.indices[d];
            // Maxima are inclusive: a maximum of 3 allows the indices 0 to 3.
            if (index < 0 || index > a->maxima[d])
                shell::reportErrorf(e, "エラー", "配列の添字が宣言された範囲を超えています（第%d次元 最大値%d 指定値%d）",
                                    static_cast<int>(d + 1), a->maxima[d], index);
        }
        offset = offset * (static_cast<std::size_t>(a->maxima[d]) + 1) + static_cast<std::size_t>(index);
    }
    return {*a, offset};
}

// --- commands ---

void cmdMov(Engine& e, bool) {
    switch (skipBlanks(e)) {
        case '%': {
            ++pos(e);
            // The target is resolved before the value is read, so a bad variable number is
            // reported first.
            std::int32_t& v = numVar(e, readNumber(e));
            expectComma(e);
            v = readNumber(e);
            applyIntLimits(e);
            return;
        }
        case '$': {
            ++pos(e);
            std::string& s = strVar(e, readNumber(e));
            expectComma(e);
            s = readString(e);
            return;
        }
        case '?': {
            ++pos(e);
            auto [array, offset] = locate(e, readArrayRef(e, ArrayRefMode::Element), ArrayRefMode::Element);
            expectComma(e);
            // Limits belong to numbered variables only, so an array store needs no applyIntLimits.
            array.elements[offset] = readNumber(e);
            return;
        }
        default:
            shell::reportErrorf(e, "構文エラー", "movの第一引数は数字／文字変数／配列です。");
    }
}

// One body serves mov3 to mov10: `mov3 %10,1,2,3` sets variables 10, 11 and 12. Exactly K values
// are read.
template <int K>
void cmdMovN(Engine& e, bool) {
    if (skipBlanks(e) != '%') shell::reportErrorf(e, "構文エラー", "mov%dの第一引数は数字変数です。", K);
    ++pos(e);
    std::int32_t first = readNumber(e);
    // All K variables must exist before the first is written.
    checkVariableRange(e, first, K);
    for (std::int32_t i = 0; i < K; ++i) {
        expectComma(e);
        // Indexed directly, without numVar, because the whole run was checked above. A value is
        // stored before the next one is read.
        e.script.numVars.values[static_cast<std::size_t>(first + i)] = readNumber(e);
    }
    // Limits are applied once, after the last store, so a value out of bounds stands unclamped
    // while the rest are read.
    applyIntLimits(e);
}

void cmdMovl(Engine& e, bool) {
    expectFirst(e, '?', "movlの第一引数は?数字です。", "エラー");
    auto [array, offset] = locate(e, readArrayRef(e, ArrayRefMode::Row), ArrayRefMode::Row);
    // locate has turned away arrays without dimensions, so this index cannot wrap. A last maximum
    // of 3 means that four values must follow, filling one row.
    std::int32_t last = array.maxima[array.dimensions - 1];
    for (std::int32_t j = 0; j <= last; ++j) {
        expectComma(e);
        array.elements[offset + static_cast<std::size_t>(j)] = readNumber(e);
    }
}

void cmdAdd(Engine& e, bool) {
    // Only looks at the mark. In the numeric case it is left in place for numVarAndNumber, which
    // also reports any other mark.
    std::uint8_t b = skipBlanks(e);
    if (b == '$') {
        ++pos(e);
        std::string& s = strVar(e, readNumber(e));
        expectComma(e);
        s += readString(e);
        return;
    }
    auto [v, n] = numVarAndNumber(e, "addの第一引数は数字／文字変数です。");
    v = wrapAdd(v, n);
    applyIntLimits(e);
}

void cmdSub(Engine& e, bool) {
    auto [v, n] = numVarAndNumber(e, "subの第一引数は数字変数です。");
    v = wrapSub(v, n);
    applyIntLimits(e);
}

void cmdInc(Engine& e, bool) {
    std::int32_t& v = numVarArg(e, "incの引数は数字変数です。");
    v = wrapAdd(v, 1);
    // With an upper limit of 10, a variable at 10 goes to 11 and is brought back to 10 here.
    applyIntLimits(e);
}

void cmdDec(Engine& e, bool) {
    std::int32_t& v = numVarArg(e, "decの引数は数字変数です。");
    v = wrapSub(v, 1);
    applyIntLimits(e);
}

void cmdMul(Engine& e, bool) {
    auto [v, n] = numVarAndNumber(e, "mulの第一引数は数字変数です。");
    v = wrapMul(v, n);
    applyIntLimits(e);
}

// The one quotient that does not fit 32 bits, INT_MIN / -1, wraps to INT_MIN
// (its remainder is 0), as multiplication wraps.
bool isWrappingDivision(std::int32_t a, std::int32_t b) { return a == std::numeric_limits<std::int32_t>::min() && b == -1; }

void cmdDiv(Engine& e, bool) {
    auto [v, n] = numVarAndNumber(e, "divの第一引数は数字変数です。");
    // Checking mode holds no run's values: a divisor is known only then.
    if (n == 0 && checking(e)) return;
    if (n == 0) shell::reportErrorf(e, "０除算エラー", "０で除算しました。");
    // The special case must be caught before dividing, since INT_MIN / -1 is undefined in C++.
    // Other quotients truncate toward zero: -7 / 2 gives -3.
    v = isWrappingDivision(v, n) ? v : v / n;
    applyIntLimits(e);
}

void cmdMod(Engine& e, bool) {
    auto [v, n] = numVarAndNumber(e, "modの第一引数は数字変数です。");
    if (n == 0 && checking(e)) return;
    if (n == 0) shell::reportErrorf(e, "０除算エラー", "０で剰余演算しました。");
    // A remainder takes the sign of the dividend: -7 and 2 give -1.
    v = isWrappingDivision(v, n) ? 0 : v % n;
    applyIntLimits(e);
}

void cmdRnd(Engine& e, bool) {
    auto [v, m] = numVarAndNumber(e, "rndの第一引数は数字変数です。");
    if (m <= 0) shell::reportErrorf(e, "エラー", "rndの第二引数は1以上の数字です。");
    // The draw lies between 0 and 32767 and m is positive, so the result is 0 to m - 1: a draw of
    // 20 with m = 6 gives 2.
    v = nextRandom(e) % m;
    applyIntLimits(e);
}

void cmdRnd2(Engine& e, bool) {
    auto [v, lo] = numVarAndNumber(e, "rnd2の第一引数は数字変数です。");
    expectComma(e);
    std::int32_t hi = readNumber(e);
    // Computed in 64 bits because the full span, from -2147483648 to 2147483647, holds 4294967296
    // values. Both ends are included.
    std::int64_t range = std::int64_t{hi} - lo + 1;
    if (range <= 0) shell::reportErrorf(e, "エラー", "rnd2の第三引数は第二引数以上の数字です。");
    // With bounds 5 and 8 the range is 4, so a draw of 10 gives 5 + 2 = 7.
    v = static_cast<std::int32_t>(lo + nextRandom(e) % range);
    applyIntLimits(e);
}

void cmdItoa(Engine& e, bool) {
    std::string& s = strVarArg(e, "itoaの第一引数は文字変数です。");
    expectComma(e);
    s = std::to_string(readNumber(e));
}

void cmdAtoi(Engine& e, bool) {
    std::int32_t& v = numVarArg(e, "atoiの第一引数は数字変数です。");
    expectComma(e);
    std::string text = readString(e);
    std::size_t i = 0;
    while (i < text.size() && isBlank(static_cast<std::uint8_t>(text[i]))) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Digits gather in an unsigned value so that long numbers wrap instead of overflowing:
    // "4294967297" gives 1. Reading stops at the first non-digit, so " -12ab" gives -12 and text
    // without leading digits gives 0.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    v = static_cast<std::int32_t>(negative ? 0u - value : value);
}

void cmdLen(Engine& e, bool) {
    std::int32_t& v = numVarArg(e, "lenの第一引数は数字変数です。");
    expectComma(e);
    // Counts bytes, not characters: a double-byte cp932 character counts as 2.
    v = static_cast<std::int32_t>(readString(e).size());
}

void cmdMid(Engine& e, bool) {
    std::string& s = strVarArg(e, "midの第一引数は文字変数です。");
    expectComma(e);
    // Held in a local copy, so the source may be the same variable as the target.
    std::string text = readString(e);
    expectComma(e);
    std::int32_t start = readNumber(e);
    expectComma(e);
    std::int32_t count = readNumber(e);
    // A negative start or count gives the empty string, as a start beyond the end does.
    if (start < 0 || count < 0 || static_cast<std::size_t>(start) >= text.size())
        s.clear();
    else
        s = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

void cmdCmp(Engine& e, bool) {
    std::int32_t& v = numVarArg(e, "cmpの第一引数は数字変数です。");
    expectComma(e);
    std::string a = readString(e);
    expectComma(e);
    std::string b = readString(e);
    int c = a.compare(b);  // char_traits compares as unsigned bytes
    // compare promises only the sign of its result, so it is reduced to exactly -1, 0 or 1 for
    // scripts.
    v = c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void cmdDim(Engine& e, bool) {
    expectFirst(e, '?', "Dim文の第一引数は~数字です。", "エラー");
    ArrayRef ref = readArrayRef(e, ArrayRefMode::Declaration);
    if (findArray(e, ref.number)) shell::reportErrorf(e, "エラー", "配列変数の二重宣言です。");
    ArrayTable& t = e.script.arrays;
    if (t.count == kMaxArrays) shell::reportErrorf(e, "エラー", "配列変数が多すぎます。配列は4096個までです。");
    // Starts at 1 so that a declaration without brackets gets a single element, matching the
    // offset 0 that locate gives for it.
    std::size_t elements = 1;
    for (std::size_t d = 0; d < ref.count; ++d) {
        if (ref.indices[d] < 0) shell::reportErrorf(e, "エラー", "配列の添字の最大値が負の数です。");
        // Maxima 2 and 3 make 3 * 4 = 12 elements. Testing the limit in every round keeps the
        // product small: at most 2^24 times 2^31, which fits a 64-bit size.
        elements *= static_cast<std::size_t>(ref.indices[d]) + 1;
        if (elements > kMaxArrayElements) shell::reportErrorf(e, "エラー", "配列が大きすぎます。要素は16777216個までです。");
    }
    // The table is first touched here, after all checks, so a refused declaration leaves no
    // half-filled record.
    ArrayRecord& a = t.arrays[static_cast<std::size_t>(t.count++)];
    a.number = ref.number;
    a.dimensions = ref.count;
    a.maxima = ref.indices;
    a.elements.assign(elements, 0);
}

// Reads an alias name; the table must have room and the name must be new.
template <typename Aliases>
std::string readAliasName(Engine& e, const Aliases& aliases, std::string_view fullMessage, std::string_view duplicateMessage) {
    if (aliases.count == kMaxAliases) shell::reportErrorf(e, "エラー", fullMessage);
    Token name;
    readToken(e, name);
    if (name.length == 0) shell::reportErrorf(e, "構文エラー", "エイリアスの名前がありません。");
    if (aliases.index.find(name.view()) >= 0) shell::reportErrorf(e, "エラー", duplicateMessage, std::string(name.view()));
    return std::string(name.view());
}

// The alias becomes visible once its value has been read, so a value can
// use earlier aliases but never the alias itself.
template <typename Aliases, typename Value>
void addAlias(Aliases& aliases, std::string name, Value value) {
    // There is no test for room here: readAliasName must have run first on the same table.
    auto row = static_cast<std::size_t>(aliases.count++);
    aliases.names[row] = std::move(name);
    aliases.values[row] = std::move(value);
    // Indexed under the stored name, because the parameter was moved from above.
    aliases.index.insert(aliases.names[row], static_cast<std::int32_t>(row));
}

void cmdNumalias(Engine& e, bool) {
    std::string name = readAliasName(e, e.script.numAliases, "数字エイリアスが多すぎます。", "数字エイリアス%sが二重定義されています。");
    expectComma(e);
    addAlias(e.script.numAliases, std::move(name), readNumber(e));
}

void cmdStralias(Engine& e, bool) {
    std::string name = readAliasName(e, e.script.strAliases, "文字列エイリアスが多すぎます。", "文字列エイリアス%sが二重定義されています。");
    expectComma(e);
    addAlias(e.script.strAliases, std::move(name), readString(e));
}

void cmdIntlimit(Engine& e, bool) {
    std::int32_t n = readNumber(e);
    checkVariableRange(e, n, 1);
    expectComma(e);
    std::int32_t lower = readNumber(e);
    expectComma(e);
    std::int32_t upper = readNumber(e);
    IntLimits& limits = e.script.intLimits;
    auto i = static_cast<std::size_t>(n);
    auto listed = limits.limited.begin() + limits.limitedCount;
    // The list holds a variable number once. A second intlimit for the same variable only replaces
    // its bounds, so applyIntLimits does not visit it twice.
    if (std::find(limits.limited.begin(), listed, n) == listed)
        limits.limited[static_cast<std::size_t>(limits.limitedCount++)] = static_cast<std::int16_t>(n);
    // The variable's present value is not touched here; new bounds take hold at the next
    // applyIntLimits.
    limits.lower[i] = lower;
    limits.upper[i] = upper;
}

// Pairs a command name with its group and handler. The declaring commands are DefineOnly, the
// others Both.
constexpr std::array kCommands{
    CommandEntry{"mov", CommandGroup::Both, cmdMov},
    CommandEntry{"mov3", CommandGroup::Both, cmdMovN<3>},
    CommandEntry{"mov4", CommandGroup::Both, cmdMovN<4>},
    CommandEntry{"mov5", CommandGroup::Both, cmdMovN<5>},
    CommandEntry{"mov6", CommandGroup::Both, cmdMovN<6>},
    CommandEntry{"mov7", CommandGroup::Both, cmdMovN<7>},
    CommandEntry{"mov8", CommandGroup::Both, cmdMovN<8>},
    CommandEntry{"mov9", CommandGroup::Both, cmdMovN<9>},
    CommandEntry{"mov10", CommandGroup::Both, cmdMovN<10>},
    CommandEntry{"movl", CommandGroup::Both, cmdMovl},
    CommandEntry{"add", CommandGroup::Both, cmdAdd},
    CommandEntry{"sub", CommandGroup::Both, cmdSub},
    CommandEntry{"inc", CommandGroup::Both, cmdInc},
    CommandEntry{"dec", CommandGroup::Both, cmdDec},
    CommandEntry{"mul", CommandGroup::Both, cmdMul},
    CommandEntry{"div", CommandGroup::Both, cmdDiv},
    CommandEntry{"mod", CommandGroup::Both, cmdMod},
    CommandEntry{"rnd", CommandGroup::Both, cmdRnd},
    CommandEntry{"rnd2", CommandGroup::Both, cmdRnd2},
    CommandEntry{"itoa", CommandGroup::Both, cmdItoa},
    CommandEntry{"atoi", CommandGroup::Both, cmdAtoi},
    CommandEntry{"len", CommandGroup::Both, cmdLen},
    CommandEntry{"mid", CommandGroup::Both, cmdMid},
    CommandEntry{"cmp", CommandGroup::Both, cmdCmp},
    CommandEntry{"dim", CommandGroup::DefineOnly, cmdDim},
    CommandEntry{"intlimit", CommandGroup::DefineOnly, cmdIntlimit},
    CommandEntry{"stralias", CommandGroup::DefineOnly, cmdStralias},
    CommandEntry{"numalias", CommandGroup::DefineOnly, cmdNumalias},
};

}  // namespace

// The common gate to the numeric variables: a number outside the table is reported instead of
// indexed.
std::int32_t& numVar(Engine& e, std::int32_t n) {
    if (n < 0 || n >= kVariableCount) variableOutOfRange(e, n);
    return e.script.numVars.values[static_cast<std::size_t>(n)];
}

std::string& strVar(Engine& e, std::int32_t n) {
    if (n < 0 || n >= kVariableCount) variableOutOfRange(e, n);
    return e.script.strVars.values[static_cast<std::size_t>(n)];
}

void checkVariableRange(Engine& e, std::int32_t first, std::int32_t count) {
    if (first < 0 || first >= kVariableCount) variableOutOfRange(e, first);
    // Reports the last number of the run, the one that falls outside: first 4094 with count 3
    // reports 4096.
    if (std::int64_t{first} + count > kVariableCount) variableOutOfRange(e, first + count - 1);
}

// Goes through every limited variable, not just the one last written, so callers need not say what
// they changed.
void applyIntLimits(Engine& e) {
    const IntLimits& limits = e.script.intLimits;
    for (std::int32_t k = 0; k < limits.limitedCount; ++k) {
        auto i = static_cast<std::size_t>(limits.limited[static_cast<std::size_t>(k)]);
        // An upper bound of -1 switches the whole limit off, the lower bound included.
        if (limits.upper[i] == -1) continue;
        std::int32_t& v = e.script.numVars.values[i];
        if (v > limits.upper[i]) v = limits.upper[i];
        // Applied last, so the lower bound wins if the two cross: with lower 10 and upper 5, a 7
        // becomes 5 and then 10.
        if (v < limits.lower[i]) v = limits.lower[i];
    }
}

// For callers that have already stepped over the `?`. The result refers to the stored element, so
// it can be assigned as well as read.
std::int32_t& readArrayElement(Engine& e) {
    auto [array, offset] = locate(e, readArrayRef(e, ArrayRefMode::Element), ArrayRefMode::Element);
    return array.elements[offset];
}

// Null means that no such alias exists, which keeps an alias whose value is 0 distinct from an
// unknown name.
const std::int32_t* findNumAlias(const Engine& e, std::string_view name) {
    const NumAliases& a = e.script.numAliases;
    std::int32_t row = a.index.find(name);
    return row < 0 ? nullptr : &a.values[static_cast<std::size_t>(row)];
}

const std::string* findStrAlias(const Engine& e, std::string_view name) {
    const StrAliases& a = e.script.strAliases;
    std::int32_t row = a.index.find(name);
    return row < 0 ? nullptr : &a.values[static_cast<std::size_t>(row)];
}

// A linear congruential generator modulo 2^32 (the wrap of std::uint32_t)
// with the well-known multiplier and increment of a widely used C runtime's
// rand(). The increment is odd and the multiplier less one a multiple of 4,
// so the state goes through all 2^32 values before it repeats. A number is
// bits 16 to 30 of the state, 0 to 32767: the low bits of such a generator
// repeat with short periods.
constexpr std::uint32_t kRandomMultiplier = 214013u;
constexpr std::uint32_t kRandomIncrement = 2531011u;

// The state is the generator's whole memory, so the same seed brings back the same sequence.
void seedRandom(Engine& e, std::uint32_t seed) { e.script.randomState = seed; }

std::int32_t nextRandom(Engine& e) {
    std::uint32_t& state = e.script.randomState;
    state = state * kRandomMultiplier + kRandomIncrement;
    // From seed 0 the state becomes 2531011, and shifting it right by 16 gives 38. The mask leaves
    // 15 bits, so the result cannot be negative.
    return static_cast<std::int32_t>((state >> 16) & 0x7FFF);
}

// Resets the numeric and string variables below kLocalVariableCount. Higher variables, arrays,
// aliases and limits keep their contents.
void clearLocalVariables(Engine& e) {
    for (std::int32_t i = 0; i < kLocalVariableCount; ++i) {
        e.script.numVars.values[static_cast<std::size_t>(i)] = 0;
        e.script.strVars.values[static_cast<std::size_t>(i)].clear();
    }
}

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const CommandEntry> variableCommands() { return kCommands; }

}  // namespace velk::script
