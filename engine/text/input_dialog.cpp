// SPDX-License-Identifier: MIT
#include "engine/text/input_dialog.h"

#include <array>
#include <charconv>
#include <limits>

#include "engine/core/readers.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/menu_bar.h"
#include "platform/encoding.h"

namespace velk::text {
namespace {

// Asks the player for text or a number through a modal dialog and stores the answer in a script
// variable; it also shows a message box and reads or moves the pointer. The dialog commands parse
// their arguments into an InputRequest, and runInputDialog shows the dialog until checkEntry
// accepts the entry or the player cancels one that has a default text. A typed entry is cut first,
// then checked, and only then turned into a number or stored. Variables are carried as numbers
// while the dialog is up and looked up when the result is ready.
std::int32_t& pos(Engine& e) { return e.script.buffer.position; }

// The edit box keeps 255 bytes: a 256-byte buffer with its terminator.
constexpr std::size_t kMaxEntryBytes = 255;

// Sizes are given in points; the window is drawn at the desktop's standard
// 96 logical pixels per inch, and a point is 1/72 inch.
constexpr int kLogicalDpi = 96;
constexpr int kPointsPerInch = 72;

// The product is formed in 64 bits, so a large size from a script cannot overflow before the
// division. For example 11 points give 1056, plus 36 is 1092, and 1092 / 72 is 15 (14.67 rounded).
int pointsToPixels(int points) {
    // To the nearest pixel, halves away from zero.
    const long long scaled = static_cast<long long>(points) * kLogicalDpi;
    // Integer division drops the fraction towards zero, so half the divisor is added to a positive
    // value and taken from a negative one.
    const long long half = kPointsPerInch / 2;
    return static_cast<int>(scaled >= 0 ? (scaled + half) / kPointsPerInch : (scaled - half) / kPointsPerInch);
}

// The texts are UTF-8; runInputDialog converts them for the message box.
const char* messageOf(EntryCheck c) {
    switch (c) {
        case EntryCheck::NotNumber: return "数値を入力してください。";
        case EntryCheck::Empty: return "文字列を入力してください。";
        case EntryCheck::TooLong: return "文字列が長すぎます。";
        case EntryCheck::NotFullWidth: return "全て全角文字で入力してください。";
        case EntryCheck::Ok: break;
    }
    return "";
}

// Returns the variable's number, not a reference. The lookup's result is dropped: it is made here
// so that whatever check it does on the number comes before the remaining arguments are read.
std::int32_t variableArgument(Engine& e, char sigil, std::string_view messageUtf8) {
    if (script::skipBlanks(e) != static_cast<std::uint8_t>(sigil)) shell::reportErrorf(e, "構文エラー", messageUtf8);
    // skipBlanks leaves the position on the byte it returns, so the sigil has to be stepped over
    // before the number can be read.
    ++pos(e);
    std::int32_t n = script::readNumber(e);
    if (sigil == '%') script::numVar(e, n);
    else script::strVar(e, n);
    return n;
}

// The four sizes, read when a comma follows the last fixed argument.
void readSizes(Engine& e, InputRequest& r) {
    // The comma is only looked at here and consumed by expectComma. Once it is there, all four
    // sizes must follow; without it customSize stays false.
    if (script::skipBlanks(e) != ',') return;
    script::expectComma(e);
    r.customSize = true;
    r.width = script::readNumber(e);
    script::expectComma(e);
    r.height = script::readNumber(e);
    script::expectComma(e);
    r.editWidth = script::readNumber(e);
    script::expectComma(e);
    r.editHeight = script::readNumber(e);
}

// $var, prompt, [default,] maximum bytes, full-width only [, sizes]
std::string readTextRequest(Engine& e, bool withDefault, std::string_view firstMessage, std::int32_t& var) {
    // The number goes out through var because the caller stores the entry only after the dialog
    // has closed.
    var = variableArgument(e, '$', firstMessage);
    InputRequest r;
    script::expectComma(e);
    r.prompt = script::readString(e);
    script::expectComma(e);
    // Without this argument defaultText stays empty, which also makes the dialog one that cannot
    // be cancelled.
    if (withDefault) {
        r.defaultText = script::readString(e);
        script::expectComma(e);
    }
    // Counted in cp932 bytes: 20 allows ten full-width characters.
    r.maxBytes = script::readNumber(e);
    script::expectComma(e);
    r.fullWidthOnly = script::readNumber(e) != 0;
    readSizes(e, r);
    return runInputDialog(e, r);
}

void cmdInputstr(Engine& e, bool) {
    std::int32_t var = 0;
    std::string entry = readTextRequest(e, false, "inputstrの第一引数は文字変数です。", var);
    script::strVar(e, var) = std::move(entry);
}

void cmdInput(Engine& e, bool) {
    std::int32_t var = 0;
    std::string entry = readTextRequest(e, true, "inputの第一引数は文字変数です。", var);
    script::strVar(e, var) = std::move(entry);
}

// Takes no maximum length. An empty entry passes the numeric check and is stored as 0.
void cmdInputnum(Engine& e, bool) {
    std::int32_t var = variableArgument(e, '%', "inputnumの第一引数は数字変数です。");
    InputRequest r;
    r.numeric = true;
    script::expectComma(e);
    r.prompt = script::readString(e);
    readSizes(e, r);
    std::int32_t value = entryNumber(runInputDialog(e, r));
    script::numVar(e, var) = value;
}

// The script gives the message before the title, while the box takes the title first.
void cmdMesbox(Engine& e, bool) {
    std::string message = script::readString(e);
    script::expectComma(e);
    std::string title = script::readString(e);
    shell::traceCp932(e, "mesbox", title + " " + message);
    // The sound timer (as the boot cycle starts it)
    // rests while the box is up.
    e.backend->stopTimer(shell::kSoundTimerId);
    e.backend->messageBox(title, message, platform::BoxKind::Plain, platform::BoxButtons::Ok);
    e.backend->startTimer(shell::kSoundTimerId, shell::kSoundTimerMs);
}

// Both variables are parsed before the pointer is read, so x and y come from the same moment.
void cmdGetmousepos(Engine& e, bool) {
    std::int32_t x = variableArgument(e, '%', "getmouseposの第一引数は数字変数です。");
    script::expectComma(e);
    std::int32_t y = variableArgument(e, '%', "getmouseposの第ニ引数は数字変数です。");
    int px = 0;
    int py = 0;
    e.backend->pointerPosition(px, py);
    script::numVar(e, x) = px;
    script::numVar(e, y) = py;
}

void cmdMovemousecursor(Engine& e, bool) {
    std::int32_t x = script::readNumber(e);
    script::expectComma(e);
    std::int32_t y = script::readNumber(e);
    e.backend->warpPointer(x, y);
}

// Of these commands only mesbox is in both groups; the others are for running scripts alone.
constexpr std::array kCommands = {
    script::CommandEntry{"inputstr", script::CommandGroup::RunOnly, cmdInputstr},
    script::CommandEntry{"input", script::CommandGroup::RunOnly, cmdInput},
    script::CommandEntry{"inputnum", script::CommandGroup::RunOnly, cmdInputnum},
    script::CommandEntry{"mesbox", script::CommandGroup::Both, cmdMesbox},
    script::CommandEntry{"getmousepos", script::CommandGroup::RunOnly, cmdGetmousepos},
    script::CommandEntry{"movemousecursor", script::CommandGroup::RunOnly, cmdMovemousecursor},
};

}  // namespace

std::string cutEntry(std::string_view entry) { return platform::cutCp932(entry, kMaxEntryBytes); }

// The first rule broken decides the message. A numeric request looks at the characters only, so
// neither an empty entry nor a long one is refused.
EntryCheck checkEntry(const InputRequest& r, std::string_view entry) {
    if (r.numeric) {
        for (std::size_t i = 0; i < entry.size(); ++i) {
            char c = entry[i];
            // A minus counts only as the first character: "-12" passes and "1-2" does not. A plus
            // is refused here although entryNumber would read it.
            if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0)) return EntryCheck::NotNumber;
        }
        return EntryCheck::Ok;
    }
    if (entry.empty()) return EntryCheck::Empty;
    // The negative test must come first, since the cast would turn -1 into a huge limit that lets
    // everything through.
    if (r.maxBytes < 0 || entry.size() > static_cast<std::size_t>(r.maxBytes)) return EntryCheck::TooLong;
    if (r.fullWidthOnly) {
        // Steps by whole characters and looks at first bytes only, as a second byte can have the
        // value of a single-byte letter. One full-width character followed by "a" fails at index
        // 2.
        for (std::size_t i = 0; i < entry.size(); i += 2)
            if (!platform::isLeadByte(static_cast<unsigned char>(entry[i]))) return EntryCheck::NotFullWidth;
    }
    return EntryCheck::Ok;
}

// Reading stops at the first character that is no digit, so "12x" is 12, and "-" or an empty entry
// is 0.
std::int32_t entryNumber(std::string_view entry) {
    std::size_t i = 0;
    bool negative = false;
    if (i < entry.size() && (entry[i] == '-' || entry[i] == '+')) negative = entry[i++] == '-';
    // Digits only, as far as they go; the bound once it is passed.
    constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
    // The negative range reaches one further than the positive: 2147483648 is kept for
    // "-2147483648", and the return without a sign lowers it to 2147483647.
    constexpr long long kMinMagnitude = kMax + 1;
    long long magnitude = 0;
    for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
        // Holding the magnitude at the bound after each digit keeps this product far inside 64
        // bits, however many digits follow.
        magnitude = magnitude * 10 + (entry[i] - '0');
        if (magnitude > kMinMagnitude) magnitude = kMinMagnitude;
    }
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min(magnitude, kMax));
}

std::string runInputDialog(Engine& e, const InputRequest& r) {
    const char* caption = r.numeric ? "数値入力" : "文字列入力";
    platform::InputDialog d;
    d.caption = platform::sj(caption);
    d.prompt = r.prompt;
    d.text = r.defaultText;
    d.button = platform::sj("決定");
    // Cancelling means taking the default, so it is allowed only when there is one.
    d.cancellable = !r.defaultText.empty();
    d.numeric = r.numeric;
    d.fullWidthOnly = r.fullWidthOnly;
    // Without sizes from the script the dialog keeps the values its own type starts with.
    if (r.customSize) {
        d.width = pointsToPixels(r.width);
        d.height = pointsToPixels(r.height);
        d.editWidth = pointsToPixels(r.editWidth);
        d.editHeight = pointsToPixels(r.editHeight);
    }
    for (;;) {
        // A dialog the player cannot cancel gives way to a request to end:
        // taken here, or it would open again.
        shell::checkEndRequest(e);
        shell::waitingForPlayer(e, platform::PlayerWait::Input);
        shell::trace(e, "wait", "input");
        platform::DialogResult result = e.backend->inputDialog(d);
        // Every showing after the first is marked as a repeat; the other fields, the default text
        // among them, stay as they were.
        d.reopen = true;
        std::string refusal;
        switch (result.kind) {
            case platform::DialogResult::Kind::Abandoned:
                shell::trace(e, "input", "end");
                // No break follows: the case counts on endGame not returning, or control would run
                // on into Cancel.
                shell::endGame(e);
            case platform::DialogResult::Kind::Cancel:
                // Without a default the player must enter something.
                if (!d.cancellable) continue;
                shell::traceCp932(e, "entered", r.defaultText);
                return r.defaultText;
            case platform::DialogResult::Kind::Unencodable:
                refusal = "この文字は使えません。シフトJISで表せる文字で入力してください。";
                break;
            case platform::DialogResult::Kind::Ok: {
                // Cut before the check, so that the length and full-width rules judge exactly the
                // bytes that will be stored.
                std::string entry = cutEntry(result.text);
                EntryCheck c = checkEntry(r, entry);
                if (c == EntryCheck::Ok) {
                    shell::traceCp932(e, "entered", entry);
                    return entry;
                }
                refusal = messageOf(c);
                break;
            }
        }
        shell::trace(e, "refused", refusal);
        e.backend->messageBox(platform::sj(caption), platform::sj(refusal), platform::BoxKind::Error,
                              platform::BoxButtons::Ok);
    }
}

std::span<const script::CommandEntry> inputCommands() { return kCommands; }

}  // namespace velk::text
