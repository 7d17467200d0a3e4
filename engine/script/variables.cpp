// Variables, arrays, aliases, limits and the commands that assign and
// compute.
#include "engine/script/variables.h"

#include <algorithm>
#include <limits>

#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/shell/error_report.h"

namespace velk::script {

// Holds the script's numbered variables, arrays, aliases and limits, and carries out the commands
// that assign and compute. A command reads its arguments from scriptBuffer.position in the order
// they are written: it checks the type mark, resolves the target to a reference, then reads the
// values after the commas and stores through that reference. Arithmetic on numeric variables ends
// with applyIntLimits, which clamps the variables that have bounds. Array commands go through
// readArrayRef for the syntax and locate for the checks and the offset. Aliases, arrays and limits
// last for one boot cycle and are emptied by resetVariables.
NumVars numVars;
StrVars strVars;
IntLimits intLimits;
ArrayTable arrayTable;
NumAliases numAliases;
StrAliases strAliases;

namespace {

std::uint32_t randomState = 1;

std::int32_t& pos() { return scriptBuffer.position; }

[[noreturn]] void variableOutOfRange(std::int32_t n) {
    shell::reportErrorf("エラー", "変数番号%dは範囲外です。変数番号は0から4095までです。", n);
}

// The first argument must begin with `mark`; otherwise the command's own
// message. Steps over the mark.
void expectFirst(char mark, std::string_view messageUtf8, std::string_view titleUtf8 = "構文エラー") {
    // skipBlanks returns the byte it stops on, so the mark is tested before the position moves
    // past it.
    if (skipBlanks() != static_cast<std::uint8_t>(mark)) shell::reportErrorf(titleUtf8, messageUtf8);
    ++pos();
}

std::int32_t& numVarArg(std::string_view messageUtf8) {
    expectFirst('%', messageUtf8);
    return numVar(readNumber());
}

std::string& strVarArg(std::string_view messageUtf8) {
    expectFirst('$', messageUtf8);
    return strVar(readNumber());
}

// `%n,number`: the variable and the number after the comma.
std::pair<std::int32_t&, std::int32_t> numVarAndNumber(std::string_view messageUtf8) {
    // The reference stays valid while the second argument is read, because the values live in a
    // fixed array. Callers that unpack the pair as `auto [v, n]` write straight into the variable
    // through v.
    std::int32_t& v = numVarArg(messageUtf8);
    expectComma();
    return {v, readNumber()};
}

// Signed overflow is undefined in C++, so the sum is formed in unsigned arithmetic, which wraps:
// 2147483647 + 1 gives -2147483648. wrapSub and wrapMul work the same way.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// --- arrays ---

enum class ArrayRefMode { Declaration, Element, Row };

// The indices in the order written, the first `count` of them valid and the rest 0. In a
// declaration they are the largest allowed index of each dimension, not its size.
struct ArrayRef {
    std::int32_t number = 0;
    std::array<std::int32_t, kMaxArrayDimensions> indices{};
    std::size_t count = 0;
};

// Reads the part after `?`: for `1[2][3]` the number is 1, the indices are 2 and 3 and the count
// is 2. Only the syntax and the number of brackets are checked here; whether the array exists and
// the indices fit is left to locate. The brackets must follow each other without blanks, since the
// loop tests the byte right after each `]`.
ArrayRef readArrayRef(ArrayRefMode mode) {
    ArrayRef ref;
    ref.number = readNumber();
    skipBlanks();
    while (currentByte() == '[') {
        // Tested before the index is stored, so a 21st bracket ends in an error instead of a write
        // past the array. The mode only picks the message.
        if (ref.count == kMaxArrayDimensions) {
            if (mode == ArrayRefMode::Declaration) shell::reportErrorf("エラー", "配列の次元が多すぎます。最大20次元です。");
            shell::reportErrorf("エラー", "配列の添字指定が間違っています。");
        }
        ++pos();
        ref.indices[ref.count++] = readNumber();
        if (currentByte() != ']') shell::reportErrorf("エラー", "配列変数指定が間違っています。");
        ++pos();
    }
    skipBlanks();
    return ref;
}

// A linear search over the declared arrays, as array numbers may be any integer and are not used
// as table rows.
ArrayRecord* findArray(std::int32_t number) {
    for (std::int32_t i = 0; i < arrayTable.count; ++i)
        if (arrayTable.arrays[static_cast<std::size_t>(i)].number == number) return &arrayTable.arrays[static_cast<std::size_t>(i)];
    return nullptr;
}

// The array and the offset of the element (or of the row's first element)
// that the indices name; one index fewer than the dimensions in row mode.
std::pair<ArrayRecord&, std::size_t> locate(const ArrayRef& ref, ArrayRefMode mode) {
    ArrayRecord* a = findArray(ref.number);
    // An element needs one index per dimension and a row one fewer. An array without dimensions
    // has no row, so row mode rejects it explicitly.
    std::size_t wanted = a ? a->dimensions - (mode == ArrayRefMode::Row ? 1 : 0) : 0;
    if (!a || (mode == ArrayRefMode::Row && a->dimensions == 0) || ref.count != wanted)
        shell::reportErrorf("エラー", "配列の添字指定が間違っています。");
    std::size_t offset = 0;
    for (std::size_t d = 0; d < a->dimensions; ++d) {
        std::int32_t index = 0;
        if (d < ref.count) {
            index = ref.indices[d];
            if (index < 0 || index > a->maxima[d])
                shell::reportErrorf("エラー", "配列の添字が宣言された範囲を超えています（第%d次元 最大値%d 指定値%d）",
                                    static_cast<int>(d + 1), a->maxima[d], index);
        }
        // The last dimension varies fastest. With maxima 2 and 3, the element [1][2] gives 0 * 3 +
        // 1 = 1, then 1 * 4 + 2 = 6. In row mode the left-out index counts as 0, so [1] gives 4,
        // the first element of that row.
        offset = offset * (static_cast<std::size_t>(a->maxima[d]) + 1) + static_cast<std::size_t>(index);
    }
    return {*a, offset};
}

// --- commands ---

void cmdMov(bool) {
    switch (skipBlanks()) {
        case '%': {
            ++pos();
            std::int32_t& v = numVar(readNumber());
            expectComma();
            v = readNumber();
            applyIntLimits();
            return;
        }
        case '$': {
            ++pos();
            std::string& s = strVar(readNumber());
            expectComma();
            s = readString();
            return;
        }
        case '?': {
            ++pos();
            auto [array, offset] = locate(readArrayRef(ArrayRefMode::Element), ArrayRefMode::Element);
            expectComma();
            // Limits belong to numbered variables only, so an array element is stored unclamped.
            array.elements[offset] = readNumber();
            return;
        }
        default:
            shell::reportErrorf("構文エラー", "movの第一引数は数字／文字変数／配列です。");
    }
}

// Assigns K values to K consecutive variables starting at the named one. For mov3 the highest
// valid first variable is 4093, since 4093 + 3 = 4096.
template <int K>
void cmdMovN(bool) {
    if (skipBlanks() != '%') shell::reportErrorf("構文エラー", "mov%dの第一引数は数字変数です。", K);
    ++pos();
    std::int32_t first = readNumber();
    // All K variables must exist before the first is written.
    checkVariableRange(first, K);
    for (std::int32_t i = 0; i < K; ++i) {
        expectComma();
        // Each value is stored before the next argument is read, so an argument that refers to one
        // of these variables sees its new value, still unclamped.
        numVars.values[static_cast<std::size_t>(first + i)] = readNumber();
    }
    applyIntLimits();
}

void cmdMovl(bool) {
    expectFirst('?', "movlの第一引数は?数字です。", "エラー");
    auto [array, offset] = locate(readArrayRef(ArrayRefMode::Row), ArrayRefMode::Row);
    // The maximum is inclusive: a last dimension declared with 3 takes exactly four numbers. Row
    // mode has made sure there is at least one dimension, so the subtraction cannot wrap.
    std::int32_t last = array.maxima[array.dimensions - 1];
    for (std::int32_t j = 0; j <= last; ++j) {
        expectComma();
        array.elements[offset + static_cast<std::size_t>(j)] = readNumber();
    }
}

void cmdAdd(bool) {
    // Only peeks at the mark. Anything but `$` is left in place for numVarAndNumber, which tests
    // for `%` itself and reports the error.
    std::uint8_t b = skipBlanks();
    if (b == '$') {
        ++pos();
        std::string& s = strVar(readNumber());
        expectComma();
        s += readString();
        return;
    }
    auto [v, n] = numVarAndNumber("addの第一引数は数字／文字変数です。");
    v = wrapAdd(v, n);
    applyIntLimits();
}

void cmdSub(bool) {
    auto [v, n] = numVarAndNumber("subの第一引数は数字変数です。");
    v = wrapSub(v, n);
    applyIntLimits();
}

void cmdInc(bool) {
    std::int32_t& v = numVarArg("incの引数は数字変数です。");
    v = wrapAdd(v, 1);
    applyIntLimits();
}

void cmdDec(bool) {
    std::int32_t& v = numVarArg("decの引数は数字変数です。");
    v = wrapSub(v, 1);
    applyIntLimits();
}

void cmdMul(bool) {
    auto [v, n] = numVarAndNumber("mulの第一引数は数字変数です。");
    v = wrapMul(v, n);
    applyIntLimits();
}

// The one quotient that does not fit 32 bits, INT_MIN / -1, wraps to INT_MIN
// (its remainder is 0), as multiplication wraps.
bool isWrappingDivision(std::int32_t a, std::int32_t b) { return a == std::numeric_limits<std::int32_t>::min() && b == -1; }

void cmdDiv(bool) {
    auto [v, n] = numVarAndNumber("divの第一引数は数字変数です。");
    if (n == 0) shell::reportErrorf("０除算エラー", "０で除算しました。");
    // Division truncates toward zero, so -7 / 2 is -3, and the remainder in cmdMod takes the sign
    // of the dividend: -7 % 2 is -1.
    v = isWrappingDivision(v, n) ? v : v / n;
    applyIntLimits();
}

void cmdMod(bool) {
    auto [v, n] = numVarAndNumber("modの第一引数は数字変数です。");
    if (n == 0) shell::reportErrorf("０除算エラー", "０で剰余演算しました。");
    v = isWrappingDivision(v, n) ? 0 : v % n;
    applyIntLimits();
}

void cmdRnd(bool) {
    auto [v, m] = numVarAndNumber("rndの第一引数は数字変数です。");
    if (m <= 0) shell::reportErrorf("エラー", "rndの第二引数は1以上の数字です。");
    // A positive m keeps the result from 0 to m - 1: a draw of 32767 with m = 6 gives 1.
    v = nextRandom() % m;
    applyIntLimits();
}

void cmdRnd2(bool) {
    auto [v, lo] = numVarAndNumber("rnd2の第一引数は数字変数です。");
    expectComma();
    std::int32_t hi = readNumber();
    // Both bounds are inclusive and the span is computed in 64 bits, because the full 32-bit range
    // has 4294967296 values. For 3 and 5 the range is 3, so a draw of 7 gives 3 + 7 % 3 = 4. Equal
    // bounds give a range of 1 and always that number.
    std::int64_t range = std::int64_t{hi} - lo + 1;
    if (range <= 0) shell::reportErrorf("エラー", "rnd2の第三引数は第二引数以上の数字です。");
    v = static_cast<std::int32_t>(lo + nextRandom() % range);
    applyIntLimits();
}

void cmdItoa(bool) {
    std::string& s = strVarArg("itoaの第一引数は文字変数です。");
    expectComma();
    s = std::to_string(readNumber());
}

// Reads blanks, one optional sign and then digits up to the first other byte: "-12abc" gives -12,
// and text without leading digits gives 0. No error is raised for malformed text.
void cmdAtoi(bool) {
    std::int32_t& v = numVarArg("atoiの第一引数は数字変数です。");
    expectComma();
    std::string text = readString();
    std::size_t i = 0;
    while (i < text.size() && isBlank(static_cast<std::uint8_t>(text[i]))) ++i;
    bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Unsigned, so that too many digits wrap instead of overflowing: 4294967297 gives 1. Negating
    // as 0u - value also handles -2147483648, whose positive counterpart does not fit.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    v = static_cast<std::int32_t>(negative ? 0u - value : value);
}

void cmdLen(bool) {
    std::int32_t& v = numVarArg("lenの第一引数は数字変数です。");
    expectComma();
    // Counts bytes, not characters, matching the units cmdMid uses for its start and count.
    v = static_cast<std::int32_t>(readString().size());
}

void cmdMid(bool) {
    std::string& s = strVarArg("midの第一引数は文字変数です。");
    expectComma();
    // The source is a separate string, so it may come from the variable being assigned. The start
    // counts from 0 and substr cuts the count at the end: "abcdef" with 2 and 3 gives "cde", with
    // 4 and 9 gives "ef".
    std::string text = readString();
    expectComma();
    std::int32_t start = readNumber();
    expectComma();
    std::int32_t count = readNumber();
    // A negative start or count gives the empty string, as a start beyond the end does.
    if (start < 0 || count < 0 || static_cast<std::size_t>(start) >= text.size())
        s.clear();
    else
        s = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
}

void cmdCmp(bool) {
    std::int32_t& v = numVarArg("cmpの第一引数は数字変数です。");
    expectComma();
    std::string a = readString();
    expectComma();
    std::string b = readString();
    int c = a.compare(b);  // char_traits compares as unsigned bytes
    // compare promises only the sign of its result, so it is reduced to exactly -1, 0 or 1 for the
    // script.
    v = c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void cmdDim(bool) {
    expectFirst('?', "Dim文の第一引数は~数字です。", "エラー");
    ArrayRef ref = readArrayRef(ArrayRefMode::Declaration);
    if (findArray(ref.number)) shell::reportErrorf("エラー", "配列変数の二重宣言です。");
    if (arrayTable.count == kMaxArrays) shell::reportErrorf("エラー", "配列変数が多すぎます。配列は4096個までです。");
    std::size_t elements = 1;
    for (std::size_t d = 0; d < ref.count; ++d) {
        if (ref.indices[d] < 0) shell::reportErrorf("エラー", "配列の添字の最大値が負の数です。");
        // Each maximum is itself a valid index, hence the + 1: maxima 2 and 3 make 3 * 4 = 12
        // elements. A declaration without brackets keeps the initial 1 and makes a single element.
        elements *= static_cast<std::size_t>(ref.indices[d]) + 1;
        // Checked after every factor: the product entering a round is at most 2^24 and a factor at
        // most 2^31, so a 64-bit size_t cannot overflow.
        if (elements > kMaxArrayElements) shell::reportErrorf("エラー", "配列が大きすぎます。要素は16777216個までです。");
    }
    // The row is claimed only after the checks have passed, so the table never counts a
    // half-declared array.
    ArrayRecord& a = arrayTable.arrays[static_cast<std::size_t>(arrayTable.count++)];
    a.number = ref.number;
    a.dimensions = ref.count;
    a.maxima = ref.indices;
    a.elements.assign(elements, 0);
}

// Reads an alias name; the table must have room and the name must be new.
template <typename Aliases>
std::string readAliasName(const Aliases& aliases, std::string_view fullMessage, std::string_view duplicateMessage) {
    if (aliases.count == kMaxAliases) shell::reportErrorf("エラー", fullMessage);
    Token name;
    readToken(name);
    if (name.length == 0) shell::reportErrorf("構文エラー", "エイリアスの名前がありません。");
    if (aliases.index.find(name.view()) >= 0) shell::reportErrorf("エラー", duplicateMessage, std::string(name.view()));
    return std::string(name.view());
}

// The alias becomes visible once its value has been read, so a value can
// use earlier aliases but never the alias itself.
template <typename Aliases, typename Value>
void addAlias(Aliases& aliases, std::string name, Value value) {
    auto row = static_cast<std::size_t>(aliases.count++);
    aliases.names[row] = std::move(name);
    aliases.values[row] = std::move(value);
    // The name goes to the index from its table row, because the parameter has been moved out by
    // now.
    aliases.index.insert(aliases.names[row], static_cast<std::int32_t>(row));
}

void cmdNumalias(bool) {
    std::string name = readAliasName(numAliases, "数字エイリアスが多すぎます。", "数字エイリアス%sが二重定義されています。");
    expectComma();
    addAlias(numAliases, std::move(name), readNumber());
}

void cmdStralias(bool) {
    std::string name = readAliasName(strAliases, "文字列エイリアスが多すぎます。", "文字列エイリアス%sが二重定義されています。");
    expectComma();
    addAlias(strAliases, std::move(name), readString());
}

void cmdIntlimit(bool) {
    std::int32_t n = readNumber();
    checkVariableRange(n, 1);
    expectComma();
    std::int32_t lower = readNumber();
    expectComma();
    std::int32_t upper = readNumber();
    auto i = static_cast<std::size_t>(n);
    auto listed = intLimits.limited.begin() + intLimits.limitedCount;
    // A variable is listed once however often its limits are set, so the list cannot outgrow its
    // 4096 places; a repeated intlimit just replaces the bounds below.
    if (std::find(intLimits.limited.begin(), listed, n) == listed)
        intLimits.limited[static_cast<std::size_t>(intLimits.limitedCount++)] = static_cast<std::int16_t>(n);
    intLimits.lower[i] = lower;
    intLimits.upper[i] = upper;
}

// Links each command name to its handler. The template argument of cmdMovN must match the number
// in the name, since it sets both how many values are read and the name printed in the error
// message.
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

std::int32_t& numVar(std::int32_t n) {
    if (n < 0 || n >= kVariableCount) variableOutOfRange(n);
    return numVars.values[static_cast<std::size_t>(n)];
}

std::string& strVar(std::int32_t n) {
    if (n < 0 || n >= kVariableCount) variableOutOfRange(n);
    return strVars.values[static_cast<std::size_t>(n)];
}

void checkVariableRange(std::int32_t first, std::int32_t count) {
    if (first < 0 || first >= kVariableCount) variableOutOfRange(first);
    // Added in 64 bits so that a large count cannot overflow. The message names the last variable
    // needed: 4090 with a count of 10 reports 4099.
    if (std::int64_t{first} + count > kVariableCount) variableOutOfRange(first + count - 1);
}

// Goes through all limited variables, not just the one last written, so a command that fills
// several needs a single call at its end.
void applyIntLimits() {
    for (std::int32_t k = 0; k < intLimits.limitedCount; ++k) {
        auto i = static_cast<std::size_t>(intLimits.limited[static_cast<std::size_t>(k)]);
        // An upper bound of -1 switches off the lower bound as well.
        if (intLimits.upper[i] == -1) continue;
        std::int32_t& v = numVars.values[i];
        if (v > intLimits.upper[i]) v = intLimits.upper[i];
        // Applied after the upper bound, so the lower one wins if they cross: with lower 10 and
        // upper 5, a 7 becomes 5 and then 10.
        if (v < intLimits.lower[i]) v = intLimits.lower[i];
    }
}

// The reference points into the array's element storage, which resetVariables releases, so it must
// not be kept across a boot cycle.
std::int32_t& readArrayElement() {
    auto [array, offset] = locate(readArrayRef(ArrayRefMode::Element), ArrayRefMode::Element);
    return array.elements[offset];
}

// Returns a pointer into the table so that an alias whose value is 0 can be told apart from a
// missing one.
const std::int32_t* findNumAlias(std::string_view name) {
    std::int32_t row = numAliases.index.find(name);
    return row < 0 ? nullptr : &numAliases.values[static_cast<std::size_t>(row)];
}

const std::string* findStrAlias(std::string_view name) {
    std::int32_t row = strAliases.index.find(name);
    return row < 0 ? nullptr : &strAliases.values[static_cast<std::size_t>(row)];
}

void seedRandom(std::uint32_t seed) { randomState = seed; }

// A linear congruential generator whose 32-bit state wraps by unsigned arithmetic. Bits 16 to 30
// form the result: from state 1 the next state is 2745024, which gives 41.
std::int32_t nextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<std::int32_t>((randomState >> 16) & 0x7FFF);
}

// Leaves the variable values and the random state alone; the values have their own functions
// below. The counts are zeroed after the loops, which need them to find the rows in use. Old
// numeric alias values may stay, as the emptied index no longer leads to them.
void resetVariables() {
    for (std::int32_t i = 0; i < numAliases.count; ++i) numAliases.names[static_cast<std::size_t>(i)].clear();
    numAliases.count = 0;
    numAliases.index.clear();
    for (std::int32_t i = 0; i < strAliases.count; ++i) {
        strAliases.names[static_cast<std::size_t>(i)].clear();
        strAliases.values[static_cast<std::size_t>(i)].clear();
    }
    strAliases.count = 0;
    strAliases.index.clear();
    // Assigning a fresh record also gives up the element storage, which can be large.
    for (std::int32_t i = 0; i < arrayTable.count; ++i) arrayTable.arrays[static_cast<std::size_t>(i)] = ArrayRecord{};
    arrayTable.count = 0;
    intLimits.lower.fill(-1);
    intLimits.upper.fill(-1);
    intLimits.limitedCount = 0;
}

// resetRun calls this at the start of each run, so variables 0 to 199 begin at 0 or empty while
// those from 200 up keep their values.
void clearLocalVariables() {
    for (std::int32_t i = 0; i < kLocalVariableCount; ++i) {
        numVars.values[static_cast<std::size_t>(i)] = 0;
        strVars.values[static_cast<std::size_t>(i)].clear();
    }
}

void clearGlobalVariables() {
    for (std::int32_t i = kLocalVariableCount; i < kVariableCount; ++i) {
        numVars.values[static_cast<std::size_t>(i)] = 0;
        strVars.values[static_cast<std::size_t>(i)].clear();
    }
}

std::span<const CommandEntry> variableCommands() { return kCommands; }

}  // namespace velk::script
