// goto, gosub/return, for/next/break, skip, jumpf/jumpb, tablegoto, if/notif.
#include "engine/script/control_flow.h"

#include <array>
#include <string>

#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/script/variables.h"
#include "engine/shell/error_report.h"

namespace velk::script {

namespace {

// Returns a reference, so assigning to it is how the jumps in these commands move the interpreter.
std::int32_t& pos() { return scriptBuffer.position; }

// A loop frame is, from the bottom up: variable number, end value, step, negated position of the
// loop body.
constexpr std::int32_t kLoopFrameSize = 4;

// Steps to the next LF and over it, or to the end of the scenario.
void skipRestOfLine() {
    while (currentByte() != '\n' && currentByte() != 0) ++pos();
    if (currentByte() == '\n') ++pos();
}

// The start of the line that holds position p.
std::int32_t lineStart(std::int32_t p) {
    while (p > 0 && scriptByte(p - 1) != '\n') --p;
    // If p is on an LF, this is the start of the line which that LF ends, because only the bytes
    // before p are looked at.
    return p;
}

// The sign of the top entry tells the frame kinds apart: `for` stores its body position negated,
// and that position is above zero because the statement itself comes before it.
bool loopFrameOnTop() {
    const auto& s = callStack;
    return s.depth >= kLoopFrameSize && s.entries[static_cast<std::size_t>(s.depth - 1)] < 0;
}

void popLoopFrame() { callStack.depth -= kLoopFrameSize; }

void cmdGoto(bool) { findLabel(readLabel()); }

void cmdGosub(bool) {
    static constexpr std::string_view kOverflow = "gosub文のせいでスタックが溢れました。";
    if (callStack.depth >= kCallStackSize) shell::reportErrorf("スタックエラー", kOverflow);
    std::string label = readLabel();
    // The position is pushed after the label was read, so `return` goes on behind the whole gosub
    // statement. findLabel must come last, as it moves the position.
    pushSubroutine(pos(), kOverflow);
    findLabel(label);
}

void cmdReturn(bool) {
    // A loop frame on top is refused like an empty stack: its negative body
    // position is no place to return to.
    pos() = popSubroutine("returnとgosub文が正しく対応していません。");
    // Resuming a wait interrupted by the right-click subroutine joins here
    // with the click wait module.
}

[[noreturn]] void forSyntaxError() {
    shell::reportErrorf("構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。");
}

void cmdFor(bool) {
    // All four entries must fit before anything is read, so a frame is never pushed in part.
    if (callStack.depth > kCallStackSize - kLoopFrameSize) shell::reportErrorf("スタックエラー", "for文のせいでスタックが溢れました。");
    if (skipBlanks() != '%') forSyntaxError();
    ++pos();
    std::int32_t n = readNumber();
    std::int32_t& v = numVar(n);
    if (skipBlanks() != '=') forSyntaxError();
    ++pos();
    std::int32_t start = readNumber();
    Token word;
    readToken(word);
    if (word.view() != "to") forSyntaxError();
    std::int32_t end = readNumber();
    std::int32_t step = 1;
    // The step is optional. Only a word starting with s is read here; anything else is left in
    // place as the start of the loop body.
    if (foldAscii(currentByte()) == 's') {
        readToken(word);
        if (word.view() != "step") forSyntaxError();
        step = readNumber();
    }
    // The variable is set only after end and step were read, so `for %1=0 to %1` takes its end
    // from the old value. Start is not compared with end: the body runs at least once, even for
    // `for %1=5 to 3`.
    v = start;
    applyIntLimits();
    auto& s = callStack;
    // The position is now behind the complete statement, which is where `next` returns to. cmdNext
    // relies on this order of entries.
    for (std::int32_t entry : {n, end, step, -pos()}) s.entries[static_cast<std::size_t>(s.depth++)] = entry;
}

void cmdNext(bool) {
    if (!loopFrameOnTop()) shell::reportErrorf("スタックエラー", "next文とfor文が正しく対応していません。");
    const auto* frame = &callStack.entries[static_cast<std::size_t>(callStack.depth - kLoopFrameSize)];
    std::int32_t& v = numVar(frame[0]);
    std::int32_t end = frame[1], step = frame[2];
    // Adding as unsigned makes an overflow wrap round, where signed addition would be undefined.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(step));
    applyIntLimits();
    // From 1 to 10 with step 4 the body sees 1, 5 and 9; then 13 > 10 ends the loop and the
    // variable keeps 13. A step of 0 repeats until something else leaves the loop.
    bool again = step == 0 || (step > 0 && v <= end) || (step < 0 && v >= end);
    if (again)
        pos() = -frame[3];
    else
        popLoopFrame();
}

void cmdBreak(bool) {
    if (!loopFrameOnTop()) shell::reportErrorf("スタックエラー", "break文とfor文が正しく対応していません。");
    // With a label the jump replaces the search for `next`; the frame is dropped either way.
    if (skipBlanks() == '*') {
        std::string label = readLabel();
        popLoopFrame();
        findLabel(label);
        return;
    }
    // The first `next` statement ends the loop, whatever loops lie between.
    Token name;
    // Only the first word of each statement is compared, and statements end at LF or ':'. A `next`
    // behind an `if` condition is therefore passed over. At the end of the scenario the scan stops
    // and the frame is still dropped.
    while (currentByte() != 0) {
        readToken(name);
        if (name.view() == "next") break;
        while (currentByte() != '\n' && currentByte() != ':' && currentByte() != 0) ++pos();
        if (currentByte() != 0) ++pos();
    }
    popLoopFrame();
}

[[noreturn]] void skipOutOfRange() { shell::reportErrorf("構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"); }

void cmdSkip(bool) {
    // `skip 1` goes to the start of the following line, `skip 2` to the one after it; `skip 0`
    // moves nothing.
    std::int32_t n = readNumber();
    if (n > 0) {
        for (std::int32_t i = 0; i < n; ++i) {
            while (currentByte() != '\n') {
                if (currentByte() == 0) skipOutOfRange();
                ++pos();
            }
            ++pos();
        }
    } else if (n < 0) {
        // Back to the start of the n-th line above the current one; the
        // first line of the scenario can be reached, nothing before it.
        std::int32_t p = lineStart(pos());
        // The count is widened before negation because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        for (std::int64_t i = 0; i < -std::int64_t{n}; ++i) {
            if (p == 0) skipOutOfRange();
            // p is a line start, so p - 1 is the LF ending the line above, and lineStart walks
            // from there to that line's first byte.
            p = lineStart(p - 1);
        }
        pos() = p;
    }
}

void cmdJumpf(bool) {
    std::int32_t p = pos();
    while (scriptByte(p) != '~') {
        if (scriptByte(p) == 0) shell::reportErrorf("エラー", "jumpf命令が~を見つけられませんでした。");
        ++p;
    }
    pos() = p + 1;
}

void cmdJumpb(bool) {
    std::int32_t p = pos();
    while (scriptByte(p) != '~') {
        // This test comes after the one for '~', so a '~' at position 0 is still found.
        if (p <= 0) shell::reportErrorf("エラー", "jumpb命令が~を見つけられませんでした。");
        --p;
    }
    pos() = p + 1;
}

void cmdTablegoto(bool) {
    std::int32_t index = readNumber();
    expectComma();
    // The labels before the chosen one must be read to get past them: index 1 in `*a,*b,*c` drops
    // *a and jumps to *b. An index of 0 or below takes the first label.
    for (std::int32_t i = 0; i < index; ++i) {
        readLabel();
        expectComma();
    }
    findLabel(readLabel());
}

enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

[[noreturn]] void conditionError() { shell::reportErrorf("エラー", "if条件式が間違っています。"); }

// Looks at two bytes and steps over one or two, so the right operand starts directly behind the
// operator. '=' and '==' mean the same, as do '<>' and '!='.
Compare readOperator() {
    std::uint8_t a = skipBlanks();
    std::uint8_t b = scriptByte(pos() + 1);
    auto take = [](std::int32_t bytes, Compare c) {
        pos() += bytes;
        return c;
    };
    switch (a) {
        case '=':
            return take(b == '=' ? 2 : 1, Compare::Equal);
        case '!':
            if (b != '=') conditionError();
            return take(2, Compare::NotEqual);
        case '<':
            if (b == '>') return take(2, Compare::NotEqual);
            return b == '=' ? take(2, Compare::LessEqual) : take(1, Compare::Less);
        case '>':
            return b == '=' ? take(2, Compare::GreaterEqual) : take(1, Compare::Greater);
        default:
            conditionError();
    }
}

template <typename T>
bool holds(const T& left, Compare op, const T& right) {
    switch (op) {
        case Compare::Equal: return left == right;
        case Compare::NotEqual: return left != right;
        case Compare::Less: return left < right;
        case Compare::LessEqual: return left <= right;
        case Compare::Greater: return left > right;
        case Compare::GreaterEqual: return left >= right;
    }
    return false;
}

bool readCondition(bool defineMode) {
    std::uint8_t b = skipBlanks();
    // These letters are reserved for fchk and lchk: any other word starting with f or l ends in an
    // error and never reaches readNumber.
    if (foldAscii(b) == 'f' || foldAscii(b) == 'l') {
        Token word;
        readToken(word);
        if (word.view() == "fchk") {
            if (defineMode) shell::reportErrorf("エラー", "fchk条件式は、定義ブロックでは使えません。");
            return logContains(fileLog, readString());
        }
        if (word.view() == "lchk") {
            if (defineMode) shell::reportErrorf("エラー", "lchk条件式は、定義ブロックでは使えません。");
            return logContains(labelLog, readLabel());
        }
        conditionError();
    }
    // The first byte of the left side decides how both sides are read. As strings "10" < "9"
    // holds, since '1' sorts before '9'; as numbers it does not.
    if (b == '"' || b == '$') {
        // std::string compares bytes as unsigned.
        std::string left = readString();
        Compare op = readOperator();
        return holds(left, op, readString());
    }
    std::int32_t left = readNumber();
    Compare op = readOperator();
    return holds(left, op, readNumber());
}

// `if` goes on with the line when every condition holds, `notif` when none
// does; otherwise the rest of the line is skipped.
void runConditional(bool defineMode, bool negated) {
    for (;;) {
        // The first condition that fails the test ends the check, so later ones are not even read.
        // The skip covers the whole line, including further statements after ':'.
        if (readCondition(defineMode) == negated) {
            skipRestOfLine();
            return;
        }
        // Without another '&' the position stands at the command to run, and the interpreter loop
        // picks it up as the next statement.
        if (skipBlanks() != '&') return;
        ++pos();
        if (currentByte() == '&') ++pos();
    }
}

void cmdIf(bool defineMode) { runConditional(defineMode, false); }
void cmdNotif(bool defineMode) { runConditional(defineMode, true); }

constexpr std::array kCommands{
    CommandEntry{"tablegoto", CommandGroup::Both, cmdTablegoto},
    CommandEntry{"jumpf", CommandGroup::Both, cmdJumpf},
    CommandEntry{"jumpb", CommandGroup::Both, cmdJumpb},
    CommandEntry{"goto", CommandGroup::Both, cmdGoto},
    CommandEntry{"skip", CommandGroup::Both, cmdSkip},
    CommandEntry{"gosub", CommandGroup::Both, cmdGosub},
    CommandEntry{"for", CommandGroup::Both, cmdFor},
    CommandEntry{"next", CommandGroup::Both, cmdNext},
    CommandEntry{"break", CommandGroup::Both, cmdBreak},
    CommandEntry{"return", CommandGroup::Both, cmdReturn},
    CommandEntry{"notif", CommandGroup::Both, cmdNotif},
    CommandEntry{"if", CommandGroup::Both, cmdIf},
};

}  // namespace

std::span<const CommandEntry> controlFlowCommands() { return kCommands; }

}  // namespace velk::script
