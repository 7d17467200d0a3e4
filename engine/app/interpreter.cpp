// SPDX-License-Identifier: MIT
// The interpreter loop and the end of the define block.
#include "engine/app/interpreter.h"

#include <array>
#include <optional>
#include <utility>

#include "engine/save/rollback.h"
#include "engine/save/save.h"
#include "engine/core/labels.h"
#include "engine/core/trace.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/app/author_view.h"
#include "engine/app/reload.h"
#include "engine/app/window_proc.h"
#include "engine/text/click_wait.h"
#include "engine/text/text_printer.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "engine/text/text_log.h"
#include "engine/core/player_input.h"

namespace velk::script {

namespace {

std::int32_t& pos(Engine& e) { return e.script.buffer.position; }

bool startsStatement(std::uint8_t b) {
    switch (b) {
        case 0: case ' ': case '\t': case '\n': case ':': case '~': case '*': case ';': return false;
        default: return true;
    }
}


// Builds the segment, refusing to grow past the segment buffer.
struct SegmentBuilder {
    Engine& e;  // for the error box
    std::string text;
    void append(std::string_view s) {
        // The terminating zero of the segment needs the last byte.
        if (text.size() + s.size() > kTextSegmentBytes - 1)
            shell::reportErrorf(e, "エラー", "表示文が長すぎます。一つの表示文は527バイトまでです。");
        text.append(s);
    }
};

// A number in full-width digits: "－" for a negative value, no leading zeros.
void appendFullWidthNumber(SegmentBuilder& out, std::int32_t value) {
    static const std::string minus = platform::sj("－");
    static const std::array<std::string, 10> digits = [] {
        std::array<std::string, 10> d;
        for (int i = 0; i < 10; ++i) d[static_cast<std::size_t>(i)] = platform::sj(std::string("０１２３４５６７８９").substr(static_cast<std::size_t>(i) * 3, 3));
        return d;
    }();
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        out.append(minus);
        magnitude = 0u - magnitude;
    }
    bool started = false;
    for (std::uint32_t unit = 1000000000u; unit > 0; unit /= 10) {
        std::uint32_t d = magnitude / unit % 10;
        if (d == 0 && !started && unit > 1) continue;
        started = true;
        out.append(digits[d]);
    }
}

void endDefineBlock(Engine& e, bool) {
    e.script.defineEnded = true;
    text::applyDefaultFace(e);
    text::loadLookbackMarks(e);
    shell::prepareMenuAfterDefine(e);
}

constexpr std::array kCommands{
    CommandEntry{"game", CommandGroup::DefineOnly, endDefineBlock},
};

}  // namespace

std::string collectTextSegment(Engine& e) {
    SegmentBuilder out{e, {}};
    for (;;) {
        std::uint8_t b = currentByte(e);
        if (b == '\n' || b == 0) {
            if (e.text.window.linePage) out.append("\\");
            break;
        }
        if ((b == '@' || b == '\\') && text::textGosubActive(e)) {
            const char c = static_cast<char>(b);
            out.append({&c, 1});
            ++pos(e);
            break;
        }
        if (platform::isLeadByte(b)) {
            std::uint8_t second = scriptByte(e, pos(e) + 1);
            if (second == 0) {  // a lead byte cut off by the end of the scenario
                ++pos(e);
                break;
            }
            const char pair[2] = {static_cast<char>(b), static_cast<char>(second)};
            out.append({pair, 2});
            pos(e) += 2;
            continue;
        }
        if (b == '$') {
            out.append(readString(e));
            continue;
        }
        if ((b == '%' || b == '?') && scriptByte(e, pos(e) - 2) != '!') {
            appendFullWidthNumber(out, readNumber(e));
            continue;
        }
        const char c = static_cast<char>(b);
        out.append({&c, 1});
        ++pos(e);
    }
    return std::move(out.text);
}

namespace {

// One statement (or the blanks, label or comment before one) at the
// position; false when the define block has ended.
bool runStatement(Engine& e, bool defineMode, Token& name) {
    if (input::restartRequested(e)) {
        shell::startScenario(e);
        input::dropRestartRequest(e);
    }
    // Between two statements nothing is half done: the place for the
    // author's changed scenario to be taken up.
    const bool authorOn = !defineMode && e.shell.author.on;
    if (authorOn) reload::betweenStatements(e);
    shell::sleepMs(e, 0);
    text::trapCheck(e);
    text::markRead(e, pos(e));
    std::uint8_t b = currentByte(e);
    // A page not yet begun: the save point follows the state up to the
    // page's first character. Blanks, labels and comments change nothing
    // that a save keeps: the point before the next statement stands for
    // them.
    if (!defineMode && e.text.window.column == 0 && e.text.window.row == 0 && startsStatement(b))
        save::takeSavePoint(e);
    switch (b) {
        case 0:
            shell::reportErrorf(e, "スクリプトエラー", "ファイルの終端に達しました。");
        case ' ':
        case '\t':
        case '\n':
        case ':':
        case '~':
            ++pos(e);
            return true;
        case '*':
            addToLog(e.script.labelLog, readLabel(e));
            return true;
        case ';':
            while (currentByte(e) != '\n' && currentByte(e) != 0) ++pos(e);
            return true;
        default:
            break;
    }
    if (authorOn) author::noteStatement(e);
    if (isCommandStart(b)) {
        const std::int32_t start = pos(e);
        readToken(e, name);
        // The way back returns to a command that waits by running it again
        // on the state from before it.
        if (!defineMode && save::waitsForPlayer(name.view())) save::beforeWaitingCommand(e, start);
        dispatchCommand(e, name.view(), defineMode);
        if (e.files.hasRefusals()) shell::traceRefusals(e);
        return !(defineMode && e.script.defineEnded);
    }
    if (defineMode) shell::reportErrorf(e, "定義ブロックエラー", "*defineブロックには、表示文はおけません。");
    text::printText(e, collectTextSegment(e));
    if (e.script.rightClickRestartRequest) shell::startScenario(e);
    return true;
}

}  // namespace

void runInterpreter(Engine& e, bool defineMode) {
    if (defineMode) {
        findLabel(e, "define");
        e.text.waits.clickTrapLabel.clear();
        e.script.defineEnded = false;
    }
    skipBlanks(e);
    Token name;
    // A text wait the way back returned to, entered again before the next
    // statement.
    std::optional<save::Resumed> resumed;
    for (;;) {
        if (e.script.bootCycleRequested) return;
        try {
            if (resumed) {
                const save::Resumed r = *std::exchange(resumed, std::nullopt);
                text::resumeTextWait(e, r.page, r.rest, r.walkColor);
                if (e.script.rightClickRestartRequest) shell::startScenario(e);
                continue;
            }
            if (!runStatement(e, defineMode, name)) return;
        } catch (const save::RollbackJump& jump) {
            // A wait left for a checkpoint: the stack is unwound, the state
            // goes back.
            resumed = save::takeRollbackJump(e, jump);
        }
    }
}

void resetScriptBoot(Engine& e) {
    ScriptState& s = e.script;
    resetInPlace(s.labels);
    s.callStack = {};
    s.numVars = {};
    resetInPlace(s.strVars);
    s.intLimits = {};
    resetInPlace(s.arrays);
    resetInPlace(s.numAliases);
    resetInPlace(s.strAliases);
    s.bootCycleRequested = false;
    s.rightClickRestartRequest = false;
    s.defineEnded = false;
}

std::span<const CommandEntry> interpreterCommands() { return kCommands; }

}  // namespace velk::script
