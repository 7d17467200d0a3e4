// SPDX-License-Identifier: MIT
// goto, gosub/return, for/next/break, skip, jumpf/jumpb, tablegoto, if/notif.
#include "engine/commands/control_flow.h"

#include <array>
#include <string>

#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/text/click_wait.h"
#include "engine/text/text_printer.h"
#include "engine/core/check.h"
#include "platform/ascii.h"

namespace velk::script {

namespace {

// Jumps, loops and conditions come down to moving one shared number, the read position in the
// script buffer: reading goes on from wherever a handler leaves it. Subroutines and loops share
// one integer stack; a loop takes four entries with a negative one on top, and that sign tells the
// two kinds apart. Handlers that test for checking mode do so to keep the stack and the position
// from following a jump. A condition is read and judged on the spot, and the line then either goes
// on or is skipped.
std::int32_t& pos(Engine& e) { return e.script.buffer.position; }

// One loop's entries, bottom to top: variable number, end value, step, negated body position.
// cmdNext reads them back as frame[0] to frame[3].
constexpr std::int32_t kLoopFrameSize = 4;

// Steps to the next LF and over it, or to the end of the scenario.
void skipRestOfLine(Engine& e) {
    while (currentByte(e) != '\n' && currentByte(e) != 0) ++pos(e);
    if (currentByte(e) == '\n') ++pos(e);
}

// The start of the line that holds position p.
std::int32_t lineStart(Engine& e, std::int32_t p) {
    while (p > 0 && scriptByte(e, p - 1) != '\n') --p;
    // For "ab\ncd" and p = 4 the loop stops at 3, since byte 2 is the LF; a p that is already a
    // line start comes back unchanged.
    return p;
}

// The depth is tested first, so an empty stack is not indexed at -1. The top entry's sign alone
// then decides, which is why a body position must be above zero before it is negated.
bool loopFrameOnTop(Engine& e) {
    const auto& s = e.script.callStack;
    return s.depth >= kLoopFrameSize && s.entries[static_cast<std::size_t>(s.depth - 1)] < 0;
}

void popLoopFrame(Engine& e) {
    VELK_ASSERT(loopFrameOnTop(e));
    e.script.callStack.depth -= kLoopFrameSize;
}

void cmdGoto(Engine& e, bool) { findLabel(e, readLabel(e)); }

void cmdGosub(Engine& e, bool) {
    static constexpr std::string_view kOverflow = "gosub文のせいでスタックが溢れました。";
    if (e.script.callStack.depth >= kCallStackSize) shell::reportErrorf(e, "スタックエラー", kOverflow);
    std::string label = readLabel(e);
    // The label is read before this so that the position handed over lies just past it; taken
    // after findLabel it would no longer be the place to return to.
    pushSubroutine(e, pos(e), kOverflow);
    findLabel(e, label);
}

void cmdReturn(Engine& e, bool) {
    // A loop frame on top is refused like an empty stack: its negative body
    // position is no place to return to.
    if (checking(e)) return;
    pos(e) = popSubroutine(e, "returnとgosub文が正しく対応していません。");
    // Back from the right-click subroutine: the click or page wait it
    // interrupted starts again; a selection is not taken up again.
    text::WaitState& waits = e.text.waits;
    if (!waits.jumped) return;
    waits.jumped = false;
    if (waits.interruptedKind == text::InterruptedWait::Click) text::printText(e, "@");
    if (waits.interruptedKind == text::InterruptedWait::Page) text::printText(e, "\\");
}

[[noreturn]] void forSyntaxError(Engine& e) {
    shell::reportErrorf(e, "構文エラー", "for文の書式が違います。for %変数番号=数字 to 数字 (step 数字)です。");
}

void cmdFor(Engine& e, bool) {
    if (e.script.callStack.depth > kCallStackSize - kLoopFrameSize)
        shell::reportErrorf(e, "スタックエラー", "for文のせいでスタックが溢れました。");
    if (skipBlanks(e) != '%') forSyntaxError(e);
    ++pos(e);
    std::int32_t n = readNumber(e);
    std::int32_t& v = numVar(e, n);
    if (skipBlanks(e) != '=') forSyntaxError(e);
    ++pos(e);
    std::int32_t start = readNumber(e);
    Token word;
    readToken(e, word);
    if (word.view() != "to") forSyntaxError(e);
    std::int32_t end = readNumber(e);
    std::int32_t step = 1;
    // The step is optional: an s or S after the end value must begin `step`, while another byte is
    // left unread and the step stays 1.
    if (platform::foldAscii(currentByte(e)) == 's') {
        readToken(e, word);
        if (word.view() != "step") forSyntaxError(e);
        step = readNumber(e);
    }
    // Checking mode reads the loop and leaves the stack alone.
    if (checking(e)) return;
    v = start;
    applyIntLimits(e);
    auto& s = e.script.callStack;
    // The body's position, negated, marks the frame: it lies past `for`.
    VELK_ASSERT(pos(e) > 0 && s.depth + kLoopFrameSize <= kCallStackSize);
    // With variable 1, end 5, step 1 and the body at 120 the entries are 1, 5, 1, -120. The start
    // is not compared with the end here, so `for %1=5 to 1` still runs its body once before `next`
    // ends it.
    for (std::int32_t entry : {n, end, step, -pos(e)}) s.entries[static_cast<std::size_t>(s.depth++)] = entry;
}

void cmdNext(Engine& e, bool) {
    if (checking(e)) return;
    if (!loopFrameOnTop(e)) shell::reportErrorf(e, "スタックエラー", "next文とfor文が正しく対応していません。");
    const CallStack& s = e.script.callStack;
    const auto* frame = &s.entries[static_cast<std::size_t>(s.depth - kLoopFrameSize)];
    std::int32_t& v = numVar(e, frame[0]);
    std::int32_t end = frame[1], step = frame[2];
    // Added as unsigned because signed overflow is undefined; 2147483647 + 1 wraps to -2147483648.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(step));
    applyIntLimits(e);
    // v is a reference, so the test sees the value as applyIntLimits leaves it. With end 3 and
    // step 1, 3 runs the body again and 4 ends the loop. A step of 0 always repeats, so another
    // statement such as `break` must leave the loop.
    bool again = step == 0 || (step > 0 && v <= end) || (step < 0 && v >= end);
    if (again)
        pos(e) = -frame[3];
    else
        popLoopFrame(e);
}

void cmdBreak(Engine& e, bool) {
    if (checking(e)) {
        if (skipBlanks(e) == '*') readLabel(e);
        return;
    }
    if (!loopFrameOnTop(e)) shell::reportErrorf(e, "スタックエラー", "break文とfor文が正しく対応していません。");
    if (skipBlanks(e) == '*') {
        std::string label = readLabel(e);
        // Without this the loop's frame would stay on the stack after the jump, and a later
        // `return` would meet it on top.
        popLoopFrame(e);
        findLabel(e, label);
        return;
    }
    // The first `next` statement ends the loop, whatever loops lie between.
    Token name;
    // Only the first word of each statement is compared; the rest is passed over up to the LF or
    // ':' that ends it. On a match the position already lies past `next`, so that statement does
    // not run for this loop.
    while (currentByte(e) != 0) {
        readToken(e, name);
        if (name.view() == "next") break;
        while (currentByte(e) != '\n' && currentByte(e) != ':' && currentByte(e) != 0) ++pos(e);
        if (currentByte(e) != 0) ++pos(e);
    }
    popLoopFrame(e);
}

[[noreturn]] void skipOutOfRange(Engine& e) { shell::reportErrorf(e, "構文エラー", "SKIPがスクリプトの範囲を飛び出しました。"); }

void cmdSkip(Engine& e, bool) {
    std::int32_t n = readNumber(e);
    if (checking(e)) return;
    if (n > 0) {
        // Each round steps over one LF, so `skip 1` lands at the start of the next line. A count
        // of 0 takes neither branch and changes nothing.
        for (std::int32_t i = 0; i < n; ++i) {
            while (currentByte(e) != '\n') {
                if (currentByte(e) == 0) skipOutOfRange(e);
                ++pos(e);
            }
            ++pos(e);
        }
    } else if (n < 0) {
        // Back to the start of the n-th line above the current one; the
        // first line of the scenario can be reached, nothing before it.
        std::int32_t p = lineStart(e, pos(e));
        // The count is widened to 64 bits because -2147483648 has no 32-bit negation. In each
        // round p - 1 is the LF that ends the line above, and lineStart goes from there to that
        // line's first byte.
        for (std::int64_t i = 0; i < -std::int64_t{n}; ++i) {
            if (p == 0) skipOutOfRange(e);
            p = lineStart(e, p - 1);
        }
        pos(e) = p;
    }
}

void cmdJumpf(Engine& e, bool) {
    std::int32_t p = pos(e);
    while (scriptByte(e, p) != '~') {
        if (scriptByte(e, p) == 0) shell::reportErrorf(e, "エラー", "jumpf命令が~を見つけられませんでした。");
        ++p;
    }
    // The search ran on a copy, so checking mode still reports a missing ~ but leaves the position
    // alone. p + 1 is the byte after the mark.
    if (!checking(e)) pos(e) = p + 1;
}

void cmdJumpb(Engine& e, bool) {
    std::int32_t p = pos(e);
    while (scriptByte(e, p) != '~') {
        // The loop condition has already looked at byte 0 by now, so a ~ that opens the scenario
        // is found.
        if (p <= 0) shell::reportErrorf(e, "エラー", "jumpb命令が~を見つけられませんでした。");
        --p;
    }
    if (!checking(e)) pos(e) = p + 1;
}

void cmdTablegoto(Engine& e, bool) {
    std::int32_t index = readNumber(e);
    expectComma(e);
    // Checking mode: every label of the table, whatever the index.
    if (checking(e)) {
        readLabel(e);
        while (skipBlanks(e) == ',') {
            expectComma(e);
            readLabel(e);
        }
        return;
    }
    // Passes over `index` labels: with 2, `*a,*b,*c` loses *a and *b, and the jump goes to *c. An
    // index of 0 or below takes the first label.
    for (std::int32_t i = 0; i < index; ++i) {
        readLabel(e);
        expectComma(e);
    }
    findLabel(e, readLabel(e));
}

enum class Compare { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

[[noreturn]] void conditionError(Engine& e) { shell::reportErrorf(e, "エラー", "if条件式が間違っています。"); }

Compare readOperator(Engine& e) {
    std::uint8_t a = skipBlanks(e);
    // Looked at without moving; take then steps over just the bytes that belong to the operator,
    // so in `=5` the 5 is left for the right operand.
    std::uint8_t b = scriptByte(e, pos(e) + 1);
    auto take = [&e](std::int32_t bytes, Compare c) {
        pos(e) += bytes;
        return c;
    };
    switch (a) {
        case '=':
            return take(b == '=' ? 2 : 1, Compare::Equal);
        case '!':
            if (b != '=') conditionError(e);
            return take(2, Compare::NotEqual);
        case '<':
            if (b == '>') return take(2, Compare::NotEqual);
            return b == '=' ? take(2, Compare::LessEqual) : take(1, Compare::Less);
        case '>':
            return b == '=' ? take(2, Compare::GreaterEqual) : take(1, Compare::Greater);
        default:
            conditionError(e);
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

// The first byte picks the kind: f or l a log query, a quote or $ a string comparison, the rest a
// number comparison. A log query has no operator and returns its lookup directly; otherwise the
// right side is read as the same type as the left.
bool readCondition(Engine& e, bool defineMode) {
    std::uint8_t b = skipBlanks(e);
    if (platform::foldAscii(b) == 'f' || platform::foldAscii(b) == 'l') {
        Token word;
        readToken(e, word);
        if (word.view() == "fchk") {
            if (defineMode) shell::reportErrorf(e, "エラー", "fchk条件式は、定義ブロックでは使えません。");
            return logContains(e.script.fileLog, readString(e));
        }
        if (word.view() == "lchk") {
            if (defineMode) shell::reportErrorf(e, "エラー", "lchk条件式は、定義ブロックでは使えません。");
            return logContains(e.script.labelLog, readLabel(e));
        }
        conditionError(e);
    }
    if (b == '"' || b == '$') {
        // std::string compares bytes as unsigned.
        std::string left = readString(e);
        // Operand and operator are read in statements of their own because each moves the
        // position, and C++ leaves the order of evaluating call arguments open.
        Compare op = readOperator(e);
        return holds(left, op, readString(e));
    }
    std::int32_t left = readNumber(e);
    Compare op = readOperator(e);
    return holds(left, op, readNumber(e));
}

// `if` goes on with the line when every condition holds, `notif` when none
// does; otherwise the rest of the line is skipped.
void runConditional(Engine& e, bool defineMode, bool negated) {
    // A result equal to `negated` is the failing one. In `if %0=1 & %1=2` with %0 at 3, false
    // equals false, so the line is skipped and the second condition is not read.
    for (;;) {
        // Checking mode reads every condition and goes on with the line.
        if (readCondition(e, defineMode) == negated && !checking(e)) {
            skipRestOfLine(e);
            return;
        }
        if (skipBlanks(e) != '&') return;
        ++pos(e);
        // A single & and a double && join conditions alike.
        if (currentByte(e) == '&') ++pos(e);
    }
}

void cmdIf(Engine& e, bool defineMode) { runConditional(e, defineMode, false); }
void cmdNotif(Engine& e, bool defineMode) { runConditional(e, defineMode, true); }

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

// The array has static lifetime, so the span stays valid for as long as a caller keeps it.
std::span<const CommandEntry> controlFlowCommands() { return kCommands; }

}  // namespace velk::script
