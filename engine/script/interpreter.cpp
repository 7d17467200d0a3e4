// The interpreter loop and the end of the define block.
#include "engine/script/interpreter.h"

#include <array>

#include "engine/script/labels.h"
#include "engine/script/readers.h"
#include "engine/script/scenario_file.h"
#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/window_proc.h"
#include "engine/text/click_wait.h"
#include "engine/text/text_printer.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"

namespace velk::script {

// Makes runInterpreter return at the start of its next turn, before another statement is run.
bool bootCycleRequested = false;
// Looked at after text was printed and before a command is dispatched; either place starts the
// scenario again.
bool rightClickRestartRequest = false;

namespace {

// Carries the effect of `game` from its handler to runInterpreter, which looks at it once the
// dispatch returns.
bool defineEnded = false;

std::int32_t& pos() { return scriptBuffer.position; }

bool isCommandStart(std::uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_'; }

// Builds the segment, refusing to grow past the segment buffer.
struct SegmentBuilder {
    std::string text;
    void append(std::string_view s) {
        // The terminating zero of the segment needs the last byte.
        if (text.size() + s.size() > kTextSegmentBytes - 1)
            shell::reportErrorf("エラー", "表示文が長すぎます。一つの表示文は527バイトまでです。");
        text.append(s);
    }
};

// A number in full-width digits: "－" for a negative value, no leading zeros.
void appendFullWidthNumber(SegmentBuilder& out, std::int32_t value) {
    static const std::string minus = platform::sj("－");
    static const std::array<std::string, 10> digits = [] {
        std::array<std::string, 10> d;
        // Each full-width digit takes three bytes in UTF-8, so digit 4 starts at byte 12.
        for (int i = 0; i < 10; ++i) d[static_cast<std::size_t>(i)] = platform::sj(std::string("０１２３４５６７８９").substr(static_cast<std::size_t>(i) * 3, 3));
        return d;
    }();
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        out.append(minus);
        // Negating as unsigned also works for -2147483648, whose magnitude does not fit a signed
        // 32-bit number.
        magnitude = 0u - magnitude;
    }
    bool started = false;
    for (std::uint32_t unit = 1000000000u; unit > 0; unit /= 10) {
        std::uint32_t d = magnitude / unit % 10;
        // Zeros are dropped until a digit was written, except in the ones place: 305 keeps its
        // middle zero, and 0 still prints one digit.
        if (d == 0 && !started && unit > 1) continue;
        started = true;
        out.append(digits[d]);
    }
}

void endDefineBlock(bool) {
    defineEnded = true;
    text::applyDefaultFace();
    shell::prepareMenuAfterDefine();
}

constexpr std::array kCommands{
    CommandEntry{"game", CommandGroup::DefineOnly, endDefineBlock},
};

}  // namespace

// Gathers text up to the end of the line and puts variable values in place. The LF is not
// consumed; the interpreter loop steps over it.
std::string collectTextSegment() {
    SegmentBuilder out;
    for (;;) {
        std::uint8_t b = currentByte();
        if (b == '\n' || b == 0) {
            // With linePage set, the end of a line acts as if the script had a '\' there.
            if (text::textWindow.linePage) out.append("\\");
            break;
        }
        // While a text gosub is active, the segment ends right behind the wait character, and the
        // rest of the line becomes a segment of its own.
        if ((b == '@' || b == '\\') && text::textGosubActive()) {
            const char c = static_cast<char>(b);
            out.append({&c, 1});
            ++pos();
            break;
        }
        // Both bytes are taken together because the second byte of a character can equal '\' or
        // '@' and must not be tested as one.
        if (platform::isLeadByte(b)) {
            std::uint8_t second = scriptByte(pos() + 1);
            if (second == 0) {  // a lead byte cut off by the end of the scenario
                ++pos();
                break;
            }
            const char pair[2] = {static_cast<char>(b), static_cast<char>(second)};
            out.append({pair, 2});
            pos() += 2;
            continue;
        }
        if (b == '$') {
            out.append(readString());
            continue;
        }
        // A '!' two bytes back, as in `!s%1`, keeps the sign as plain text instead of replacing it
        // with a number.
        if ((b == '%' || b == '?') && scriptByte(pos() - 2) != '!') {
            appendFullWidthNumber(out, readNumber());
            continue;
        }
        const char c = static_cast<char>(b);
        out.append({&c, 1});
        ++pos();
    }
    // The move is written out because a member of a local object is not moved on return by itself.
    return std::move(out.text);
}

void runInterpreter(bool defineMode) {
    // Define mode starts at its label; run mode goes on from the current position, which `game`
    // left behind its own name.
    if (defineMode) {
        findLabel("define");
        text::waitState.clickTrapLabel.clear();
        defineEnded = false;
    }
    skipBlanks();
    Token name;
    for (;;) {
        if (bootCycleRequested) return;
        if (shell::windowInput.restartRequest) {
            shell::startScenario();
            shell::windowInput.restartRequest = false;
        }
        shell::sleepMs(0);
        text::trapCheck();
        // The save point at an empty text page (run mode) joins here.
        text::markRead(pos());
        std::uint8_t b = currentByte();
        switch (b) {
            case 0:
                // reportErrorf does not return, so this case cannot run on into the next.
                shell::reportErrorf("スクリプトエラー", "ファイルの終端に達しました。");
            case ' ':
            case '\t':
            case '\n':
            case ':':
            // '~' is only a target for jumpf and jumpb and does nothing when reached.
            case '~':
                ++pos();
                continue;
            case '*':
                // Labels met in the normal flow are logged here, and `lchk` looks them up in the
                // same log.
                addToLog(labelLog, readLabel());
                continue;
            case ';':
                while (currentByte() != '\n' && currentByte() != 0) ++pos();
                continue;
            default:
                break;
        }
        if (isCommandStart(b)) {
            readToken(name);
            dispatchCommand(name.view(), defineMode);
            // Leaves before another statement is read, so what follows `game` is not run under
            // define-block rules.
            if (defineMode && defineEnded) return;
            continue;
        }
        if (defineMode) shell::reportErrorf("定義ブロックエラー", "*defineブロックには、表示文はおけません。");
        text::printText(collectTextSegment());
        // A restart asked for during printing is served here; dispatchCommand serves one that is
        // pending when a command comes up.
        if (rightClickRestartRequest) shell::startScenario();
    }
}

void resetInterpreter() {
    defineEnded = false;
    rightClickRestartRequest = false;
}

std::span<const CommandEntry> interpreterCommands() { return kCommands; }

}  // namespace velk::script
