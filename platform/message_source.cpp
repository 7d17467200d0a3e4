// SPDX-License-Identifier: MIT
#include "platform/message_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <iterator>
#include <sstream>

#include "platform/encoding.h"
#include "platform/screen_keyboard.h"
#include "platform/player_commands.h"

namespace velk::platform {
namespace {

// Turns an input script into the messages a player would cause, and keeps the queue, timers and
// pointer that go with them. parseInputScript reads the text line by line through the kVerbs table
// into actions, and scriptLine writes an action back as such a line. MessageSource walks the
// actions with next_: take() empties the queue first, lets feed() read on only when it is empty,
// and looks at the timers last. Dialogs and boxes bypass the queue and take their actions from the
// same list, so both ways share next_ and waitUntil_. Times are milliseconds passed in by the
// caller.
std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

bool toInt(const std::string& s, int& out) {
    // The number must fill the whole word: "12x" fails although 12 was read, and then `out` may
    // already hold the 12. A leading plus sign fails too.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// An axis position as a script writes it, -1 to 1: the fewest decimals that
// read back as the same step of 1/32767 (five always do: their error is
// below 0.2 of a step).
std::string axisPosition(int raw) {
    std::string s;
    // For 16384 no decimals give "1", which reads back as 32767; one decimal gives "0.5", which is
    // 16383.5 and rounds to 16384, so the loop stops. For 16383 it goes on to "0.49998".
    for (int decimals = 0; decimals <= 5; ++decimals) {
        char text[16];
        const double position = static_cast<double>(raw) / kPadAxisMax;
        std::snprintf(text, sizeof text, "%.*f", decimals, position);
        s = text;
        if (std::lround(std::strtod(text, nullptr) * kPadAxisMax) == raw) break;
    }
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// The character a key types, 0 for none.
int charOfKey(int key) {
    // Key values below 256 count as their own character codes. For 0 deliver() queues no Char
    // message.
    if (key > 0 && key < 256) return key;
    return 0;
}

}  // namespace

const char* playerWaitName(PlayerWait w) {
    switch (w) {
        case PlayerWait::Click: return "click";
        case PlayerWait::Page: return "page";
        case PlayerWait::Button: return "button";
        case PlayerWait::Select: return "select";
        case PlayerWait::Input: return "input";
        case PlayerWait::Confirm: return "confirm";
        case PlayerWait::Program: return "program";
        case PlayerWait::Interruptible: return "interruptible";
    }
    // Reached only by a number that is none of the enumerators.
    return "?";
}

namespace {

constexpr std::pair<std::string_view, Key> kNamedKeys[] = {
    {"enter", KeyEnter},         {"space", KeySpace}, {"escape", KeyEscape}, {"tab", KeyTab},
    {"backspace", KeyBackspace}, {"up", KeyUp},       {"down", KeyDown},     {"left", KeyLeft},
    {"right", KeyRight},         {"pageup", KeyPageUp}, {"pagedown", KeyPageDown}, {"ctrl", KeyCtrl},
    {"alt", KeyAlt},             {"shift", KeyShift},
};

}  // namespace

Key keyFromName(std::string_view name) {
    // A single printable character is its own key, so "f" alone is the letter and never gets to
    // the function keys below. A space cannot be a word of a script line and goes by "space".
    if (name.size() == 1 && name[0] > 32 && name[0] < 127) return static_cast<Key>(name[0]);
    for (const auto& [n, k] : kNamedKeys)
        if (n == name) return k;
    if (name.size() >= 2 && name[0] == 'f') {
        int n = 0;
        // Needs KeyF1 to KeyF12 to be consecutive: "f12" is KeyF1 + 11. "f0" and "f13" fall
        // through to KeyNone.
        if (toInt(std::string(name.substr(1)), n) && n >= 1 && n <= 12) return static_cast<Key>(KeyF1 + n - 1);
    }
    return KeyNone;
}

std::string keyName(Key key) {
    if (key > 32 && key < 127) return std::string(1, static_cast<char>(key));
    for (const auto& [n, k] : kNamedKeys)
        if (k == key) return std::string(n);
    if (key >= KeyF1 && key <= KeyF12) return "f" + std::to_string(key - KeyF1 + 1);
    return {};
}

// The reverse of readLine(), so a verb added to kVerbs needs its case here. The line comes back in
// one standard spelling: "pad up" is written as "pad dpup", and a menu number that is a player
// command as that command's name.
std::string scriptLine(const ScriptAction& a) {
    using K = ScriptAction::Kind;
    const auto withPosition = [&](const char* verb) {
        return a.hasPosition ? std::string(verb) + ' ' + std::to_string(a.x) + ' ' + std::to_string(a.y) : std::string(verb);
    };
    const auto withValue = [&](const char* verb) { return std::string(verb) + ' ' + std::to_string(a.value); };
    switch (a.kind) {
        case K::Click: return withPosition("click");
        case K::RClick: return withPosition("rclick");
        case K::Move: return "move " + std::to_string(a.x) + ' ' + std::to_string(a.y);
        case K::Wheel: return withValue("wheel");
        case K::Key: return "key " + keyName(static_cast<Key>(a.value));
        case K::Hold: return "hold " + keyName(static_cast<Key>(a.value));
        case K::Release: return "release " + keyName(static_cast<Key>(a.value));
        // With no text the blank after the verb is left off; readText() reads the bare verb as
        // empty text.
        case K::Type: return a.text.empty() ? "type" : "type " + a.text;
        case K::Answer: return a.value != 0 ? "answer yes" : "answer no";
        case K::Menu: {
            // The player's own commands by their names, as they are written.
            const std::string_view name = playerCommandName(a.value);
            return name.empty() ? withValue("menu") : std::string(name);
        }
        case K::Wait: return withValue("wait");
        case K::Screenshot: return "screenshot " + a.text;
        case K::Close: return "close";
        case K::Message: return withValue("message");
        // The seed is stored in a signed int; without the cast 4294967295 would be written as -1.
        case K::Seed: return "seed " + std::to_string(static_cast<std::uint32_t>(a.value));
        case K::At: return withValue("at");
        case K::Clock: return withValue("clock");
        case K::Pad: return "pad " + std::string(padButtonName(static_cast<PadButton>(a.value)));
        case K::PadHold: return "pad-hold " + std::string(padButtonName(static_cast<PadButton>(a.value)));
        case K::PadRelease: return "pad-release " + std::string(padButtonName(static_cast<PadButton>(a.value)));
        case K::PadAxis:
            // An axis action keeps the axis number in `value` and the position in `x`.
            return "pad-axis " + std::string(padAxisName(static_cast<PadAxis>(a.value))) + ' ' + axisPosition(a.x);
        case K::Reload: return "reload";
    }
    return {};
}

namespace {

using Words = std::vector<std::string>;
// What is wrong with a line; nothing for a good one.
using Why = std::optional<std::string>;

// Declared ahead because ReadAction takes a Verb and Verb holds a ReadAction.
struct Verb;
// Fills in the action from the line's words (w[0] is the verb) or, for
// `type`, from the line itself, blanks before it removed.
using ReadAction = Why (*)(const Verb& verb, const Words& w, std::string_view line, ScriptAction& a);

struct Verb {
    std::string_view name;
    ScriptAction::Kind kind;
    ReadAction read;
    std::string_view takes;  // what a bad line is told the verb takes
};

// Builds the complaint from the table row, for example "wait takes MS".
Why takes(const Verb& v) { return std::string(v.name) + " takes " + std::string(v.takes); }

// "click" and "rclick" alone or with X Y; "move" with X Y only.
Why readPosition(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() == 3) {
        // A word that is no whole number gets its own message, while a wrong count of words gets
        // the general one. hasPosition is set only after both numbers are read.
        if (!toInt(w[1], a.x) || !toInt(w[2], a.y)) return "bad position";
        a.hasPosition = true;
        return std::nullopt;
    }
    // Relies on readLine() having set a.kind before the call.
    if (w.size() != 1 || a.kind == ScriptAction::Kind::Move) return takes(v);
    return std::nullopt;
}

Why readNumber(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() != 2 || !toInt(w[1], a.value)) return takes(v);
    return std::nullopt;
}

// Milliseconds: a time is never negative.
Why readMs(const Verb& v, const Words& w, std::string_view line, ScriptAction& a) {
    // readNumber() returns a value only on failure, so the test reads "failed or negative".
    if (readNumber(v, w, line, a) || a.value < 0) return takes(v);
    return std::nullopt;
}

// Any 32-bit value, kept in `value` bit for bit.
Why readSeed(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    std::uint32_t seed = 0;
    if (w.size() != 2) return takes(v);
    // Read as unsigned, so a minus sign or a number above 32 bits is refused.
    const auto [p, ec] = std::from_chars(w[1].data(), w[1].data() + w[1].size(), seed);
    if (ec != std::errc() || p != w[1].data() + w[1].size()) return takes(v);
    // 4294967295 becomes -1 here; feed() and takeSeed() cast it back to the same 32 bits.
    a.value = static_cast<int>(seed);
    return std::nullopt;
}

Why readKey(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() != 2) return takes(v);
    a.value = keyFromName(w[1]);
    if (a.value == KeyNone) return "unknown key '" + w[1] + "'";
    return std::nullopt;
}

Why readPadButton(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() != 2) return takes(v);
    const std::optional<PadButton> b = padButtonFromName(w[1]);
    if (!b) return "unknown pad button '" + w[1] + "'";
    a.value = static_cast<int>(*b);
    return std::nullopt;
}

// A decimal number as scripts write it ("-0.25", "1", ".5"), whatever the
// locale; read digit by digit, since not every C++ library offers a
// floating-point from_chars.
std::optional<double> decimalNumber(std::string_view text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++at;
    double whole = 0;
    double scale = 1;
    bool digits = false, point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            // Digits on both sides of the point go into one whole number and `scale` counts the
            // places: "-0.25" gives 25 and 100, and the single division at the end gives -0.25.
            whole = whole * 10 + (c - '0');
            if (point) scale *= 10;
        } else {
            // A second point ends up here as well, as does a plus sign or an exponent.
            return std::nullopt;
        }
    }
    // Refuses "", "-" and ".", which pass the loop without a digit.
    if (!digits) return std::nullopt;
    return (negative ? -whole : whole) / scale;
}

// An axis and its position from -1 to 1 (a trigger from 0 to 1).
Why readPadAxis(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() != 3) return takes(v);
    const std::optional<PadAxis> axis = padAxisFromName(w[1]);
    if (!axis) return "unknown pad axis '" + w[1] + "'";
    const std::optional<double> parsed = decimalNumber(w[2]);
    // Written as a negated range so that a NaN is refused too: a word with hundreds of decimals
    // can overflow both numbers in decimalNumber() and divide infinity by infinity.
    if (!parsed || !(*parsed >= -1 && *parsed <= 1)) return takes(v);
    const double position = *parsed;
    a.value = static_cast<int>(*axis);
    // Rounded to the nearest step: -0.25 is -8191.75 steps and becomes -8192.
    a.x = static_cast<int>(std::lround(position * kPadAxisMax));
    return std::nullopt;
}

Why readAnswer(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() != 2 || (w[1] != "yes" && w[1] != "no")) return takes(v);
    a.value = w[1] == "yes" ? 1 : 0;
    return std::nullopt;
}

Why readName(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() != 2) return takes(v);
    a.text = w[1];
    return std::nullopt;
}

Why readNothing(const Verb& v, const Words& w, std::string_view, ScriptAction&) {
    if (w.size() != 1) return takes(v);
    return std::nullopt;
}

// back, forward, scene, quicksave, quickload, continue: the menu command of
// that name.
Why readPlayerCommand(const Verb& v, const Words& w, std::string_view, ScriptAction& a) {
    if (w.size() != 1) return takes(v);
    // The command comes from the row's own name, which lets one reader serve the six verbs.
    a.value = playerCommandOfName(v.name).value_or(0);
    return std::nullopt;
}

// The text after the blanks behind the verb, kept as it is written; "type"
// alone, or followed by blanks only, types nothing.
Why readText(const Verb&, const Words&, std::string_view line, ScriptAction& a) {
    const std::size_t p = line.find_first_of(" \t");
    // `line` starts at the verb, so the first blank ends it. "type  a b " gives "a b ": blanks
    // inside and at the end stay, which the split words could not preserve.
    const std::size_t from = p == std::string_view::npos ? p : line.find_first_not_of(" \t", p);
    a.text = from == std::string_view::npos ? "" : std::string(line.substr(from));
    return std::nullopt;
}

using K = ScriptAction::Kind;
// Each row joins a verb to its kind and reader. Several verbs share K::Menu and differ only in the
// command number their reader stores. The last column is empty for "type" because its reader never
// refuses a line.
constexpr Verb kVerbs[] = {
    {"click", K::Click, readPosition, "X Y"},
    {"rclick", K::RClick, readPosition, "X Y"},
    {"move", K::Move, readPosition, "X Y"},
    {"wheel", K::Wheel, readNumber, "N"},
    {"key", K::Key, readKey, "one key"},
    {"hold", K::Hold, readKey, "one key"},
    {"release", K::Release, readKey, "one key"},
    {"type", K::Type, readText, ""},
    {"answer", K::Answer, readAnswer, "yes or no"},
    {"menu", K::Menu, readNumber, "an ID"},
    {"wait", K::Wait, readMs, "MS"},
    {"screenshot", K::Screenshot, readName, "NAME"},
    {"message", K::Message, readNumber, "N"},
    // 4294967295 = 2^32 - 1, the largest seed of 32 bits.
    {"seed", K::Seed, readSeed, "N (0 to 4294967295)"},
    {"at", K::At, readMs, "MS"},
    {"clock", K::Clock, readMs, "MS"},
    {"close", K::Close, readNothing, "nothing"},
    {"pad", K::Pad, readPadButton, "one pad button"},
    {"pad-hold", K::PadHold, readPadButton, "one pad button"},
    {"pad-release", K::PadRelease, readPadButton, "one pad button"},
    {"pad-axis", K::PadAxis, readPadAxis, "AXIS POSITION (-1 to 1)"},
    {"reload", K::Reload, readNothing, "nothing"},
    {"back", K::Menu, readPlayerCommand, "nothing"},
    {"forward", K::Menu, readPlayerCommand, "nothing"},
    {"scene", K::Menu, readPlayerCommand, "nothing"},
    {"quicksave", K::Menu, readPlayerCommand, "nothing"},
    {"quickload", K::Menu, readPlayerCommand, "nothing"},
    {"continue", K::Menu, readPlayerCommand, "nothing"},
};

// The action of line `number` (its line break removed) onto `actions`;
// blank and comment lines hold none.
Why readLine(std::string_view line, int number, std::vector<ScriptAction>& actions) {
    const std::size_t first = line.find_first_not_of(" \t");
    // Only a '#' at the start makes a comment; further on it belongs to the line, so "type #1"
    // types "#1".
    if (first == std::string_view::npos || line[first] == '#') return std::nullopt;
    line.remove_prefix(first);
    const Words w = splitWords(line);
    // Words split at every white space (\v and \f too): a line of only
    // those holds no action.
    if (w.empty()) return std::nullopt;
    const auto verb = std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const Verb& v) { return v.name == w[0]; });
    if (verb == std::end(kVerbs)) return "unknown action '" + w[0] + "'";
    ScriptAction a;
    a.kind = verb->kind;
    a.line = number;
    // A refused line returns before the push, so `actions` holds complete actions only.
    if (Why why = verb->read(*verb, w, line, a)) return why;
    actions.push_back(std::move(a));
    return std::nullopt;
}

}  // namespace

// Stops at the first bad line and returns nothing, with its number and reason in `error`; on
// success `error` is left as it was. An empty text gives an empty list, not a failure.
std::optional<std::vector<ScriptAction>> parseInputScript(std::string_view text, std::string& error) {
    std::vector<ScriptAction> actions;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        // The last line need not end in a line break; `start` then passes the end of the text and
        // the loop finishes.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Removes the first half of a CR LF line break, which would otherwise stay in the text of
        // a "type" line.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (const Why why = readLine(line, number, actions)) {
            error = "line " + std::to_string(number) + ": " + *why;
            return std::nullopt;
        }
    }
    return actions;
}

MessageSource::MessageSource(std::vector<ScriptAction> actions, bool scripted)
    : actions_(std::move(actions)), scripted_(scripted) {}

void MessageSource::startTimer(int id, std::uint32_t periodMs, std::uint32_t now) {
    // With a period of 0 the timer would be due again at the same moment, and a clock that moves
    // only when no message is found, like the headless one, would stand still.
    if (periodMs == 0) periodMs = 1;
    // Starting a running id again replaces its period and counts afresh from `now`.
    timers_[id] = Timer{periodMs, now + periodMs};
}

// Queues the messages of one action. The pointer is moved first, so a click's messages already
// carry the new position; an action without one uses the last position.
void MessageSource::deliver(const ScriptAction& a) {
    auto at = [&](MessageKind kind, int value = 0) {
        Message m;
        m.kind = kind;
        m.x = pointerX_;
        m.y = pointerY_;
        m.value = value;
        queue_.push_back(m);
    };
    if (a.hasPosition) {
        pointerX_ = a.x;
        pointerY_ = a.y;
    }
    switch (a.kind) {
        case K::Click:
            if (a.hasPosition) at(MessageKind::MouseMove);
            at(MessageKind::LButtonDown);
            at(MessageKind::LButtonUp);
            break;
        case K::RClick:
            if (a.hasPosition) at(MessageKind::MouseMove);
            at(MessageKind::RButtonDown);
            at(MessageKind::RButtonUp);
            break;
        case K::Move: at(MessageKind::MouseMove); break;
        case K::Wheel: {
            // 120 a notch; a count of notches beyond what the delta can hold
            // turns the wheel as far as it goes.
            constexpr std::int64_t kNotch = 120;
            // Multiplied in 64 bits before clamping: "wheel 2" gives 240, while 20000000 notches
            // would be 2400000000 and are cut to 2147483647.
            const std::int64_t delta = std::clamp<std::int64_t>(std::int64_t{a.value} * kNotch, INT32_MIN, INT32_MAX);
            at(MessageKind::Wheel, static_cast<int>(delta));
            break;
        }
        case K::Key:
            // A key of the player's own commands is that command.
            if (const std::optional<int> command = playerCommandOfKey(static_cast<Key>(a.value), held_.count(KeyShift) != 0,
                                                                      functionKeysToGame_)) {
                at(MessageKind::Command, *command);
                break;
            }
            // Noted as pressed until take() hands out the KeyUp, since the three messages are
            // queued at once but reach the engine one by one.
            pressed_.insert(a.value);
            at(MessageKind::KeyDown, a.value);
            if (int c = charOfKey(a.value)) at(MessageKind::Char, c);
            at(MessageKind::KeyUp, a.value);
            break;
        case K::Hold:
            // Stays in held_ until a release line. A held Shift also changes which player command
            // a later key stands for. No Char is queued.
            held_.insert(a.value);
            at(MessageKind::KeyDown, a.value);
            break;
        case K::Release:
            held_.erase(a.value);
            at(a.value == KeyAlt ? MessageKind::SysKeyUp : MessageKind::KeyUp, a.value);
            break;
        case K::Menu: at(MessageKind::Command, a.value); break;
        case K::Close: at(MessageKind::Close); break;
        case K::Message: at(MessageKind::User, a.value); break;
        case K::Reload: at(MessageKind::Reload); break;
        case K::Screenshot: {
            Message m;
            m.kind = MessageKind::Screenshot;
            m.text = a.text;
            queue_.push_back(std::move(m));
            break;
        }
        case K::Pad:
            // A press is down and up together; "pad-hold" and "pad-release" send the halves
            // separately.
            at(MessageKind::PadDown, a.value);
            at(MessageKind::PadUp, a.value);
            break;
        case K::PadHold: at(MessageKind::PadDown, a.value); break;
        case K::PadRelease: at(MessageKind::PadUp, a.value); break;
        case K::PadAxis: {
            Message m;
            m.kind = MessageKind::PadAxis;
            // Built by hand because `x` carries the axis position here, not the pointer's.
            m.value = a.value;
            m.x = a.x;
            queue_.push_back(m);
            break;
        }
        case K::Type:    // taken by an input dialog; a stray one is dropped
        case K::Answer:  // taken by a yes/no box; a stray one is dropped
        // feed() deals with these before it would call deliver(); the cases keep the switch
        // complete.
        case K::Wait:
        case K::Seed:
        case K::At:
        case K::Clock: break;
    }
}

// Reads at most one action besides the `at` lines before it, and only when the queue is empty.
// Returning without moving next_ means the same action is tried again at the next look.
void MessageSource::feed(std::uint32_t now) {
    if (!scripted_) return;
    if (waitUntil_) {
        if (now < *waitUntil_) return;
        // The wait is over, and the action behind it may go out in this same look.
        waitUntil_.reset();
    }
    // An action after `at` comes at its time, whether or not the engine
    // waits for the player then: a recording says when the player acted.
    bool timed = false;
    while (next_ < actions_.size() && actions_[next_].kind == K::At) {
        if (now < static_cast<std::uint32_t>(actions_[next_].value)) return;
        // An `at` that has come due is passed for good, so of "at 100" and "at 200" the first can
        // be consumed while the second still holds the script.
        ++next_;
        timed = true;
    }
    if (next_ >= actions_.size()) {
        // The end is announced once, and only at a wait for the player that may end the run. The
        // headless backend withholds that for an interruptible wait, which can go on without
        // input.
        if (!open_ && playerWaiting_ && playerWaitMayEndRun_ && !endPosted_) {
            endPosted_ = true;
            Message m;
            m.kind = MessageKind::EndOfInput;
            queue_.push_back(m);
        }
        return;
    }
    const ScriptAction& a = actions_[next_];
    // Neither reaches the engine now; the look that takes one gives nothing
    // more, as a recording's look did.
    if (a.kind == K::Seed || a.kind == K::Clock) {
        (a.kind == K::Seed ? seed_ : clockJump_) = static_cast<std::uint32_t>(a.value);
        ++next_;
        return;
    }
    // The player's own commands (back, quicksave, ...) act at a wait, as a
    // click does.
    bool needsPlayer = a.kind == K::Click || a.kind == K::RClick || a.kind == K::Key || a.kind == K::Wheel ||
                       a.kind == K::Pad || a.kind == K::Type || a.kind == K::Answer ||
                       (a.kind == K::Menu && !playerCommandName(a.value).empty());
    // Kept for a later look: a click sent while the engine is busy would not answer the wait it
    // was written for.
    if (needsPlayer && !playerWaiting_ && !timed) return;
    if (a.kind == K::Type || a.kind == K::Answer) {
        // Dialogs take these themselves; the engine waits for something else.
        warning_ = "input line " + std::to_string(a.line) + ": '" + (a.kind == K::Type ? "type" : "answer") +
                   "' while no dialog is open; dropped";
        ++next_;
        return;
    }
    ++next_;
    if (a.kind == K::Wait) {
        // Counted from the look that reads the line, not from the time the previous action was
        // delivered.
        waitUntil_ = now + static_cast<std::uint32_t>(a.value);
        return;
    }
    deliver(a);
    if (needsPlayer) playerWaiting_ = false;
}

std::optional<std::uint32_t> MessageSource::takeSeed() {
    // Takes seed lines standing next in the script without waiting for a look. Of several in a row
    // the last counts, and seed_ keeps its value for later calls.
    while (scripted_ && next_ < actions_.size() && actions_[next_].kind == ScriptAction::Kind::Seed)
        seed_ = static_cast<std::uint32_t>(actions_[next_++].value);
    return seed_;
}

std::optional<Message> MessageSource::take(std::uint32_t now) {
    // The script waits until the queue is empty, so the down and up of one click go out before the
    // next action is read.
    if (queue_.empty()) feed(now);
    // A wait for the player lasts for one look; the engine has to report it again before the next
    // one.
    playerWaiting_ = false;
    if (!queue_.empty()) {
        Message m = std::move(queue_.front());
        queue_.pop_front();
        if (m.kind == MessageKind::KeyUp)
            if (auto p = pressed_.find(m.value); p != pressed_.end()) pressed_.erase(p);
        return m;
    }
    for (auto& [id, t] : timers_) {
        // The signed difference keeps working when the 32-bit clock wraps: with `next` at
        // 4294967290 and `now` at 5 it is 11, so the timer is due.
        if (static_cast<std::int32_t>(now - t.next) >= 0) {
            // Counted from now, so missed periods are not made up: a 10 ms timer due at 100 but
            // seen at 137 fires once and is next due at 147. Other due timers wait for later
            // calls.
            t.next = now + t.period;
            Message m;
            m.kind = MessageKind::Timer;
            m.value = id;
            return m;
        }
    }
    return std::nullopt;
}

// The time until the earliest timer, wait or `at`: 0 when one is already past, nothing when none
// is pending. Messages already queued are not considered.
std::optional<std::uint32_t> MessageSource::msUntilDue(std::uint32_t now) const {
    std::optional<std::uint32_t> due;
    const auto until = [&](std::uint32_t at) {
        const auto left = static_cast<std::int32_t>(at - now);
        const std::uint32_t ms = left > 0 ? static_cast<std::uint32_t>(left) : 0;
        due = due ? std::min(*due, ms) : ms;
    };
    for (const auto& [id, t] : timers_) until(t.next);
    if (scripted_ && waitUntil_) until(*waitUntil_);
    // An `at` counts only when no wait is running, because feed() looks at the wait first.
    if (scripted_ && !waitUntil_ && next_ < actions_.size() && actions_[next_].kind == ScriptAction::Kind::At)
        until(static_cast<std::uint32_t>(actions_[next_].value));
    return due;
}

// Takes the next action only if it is an answer and no wait is running; otherwise the script stays
// where it is. The headless box then answers yes to a yes/no question.
std::optional<bool> MessageSource::takeAnswer() {
    if (!scripted_ || next_ >= actions_.size() || waitUntil_) return std::nullopt;
    if (actions_[next_].kind != ScriptAction::Kind::Answer) return std::nullopt;
    return actions_[next_++].value != 0;
}

// Looks ahead without taking anything. Waits are skipped because takeDialogAnswer() passes over
// them too.
bool MessageSource::nextAnswersDialog() const {
    if (!scripted_) return false;
    for (std::size_t i = next_; i < actions_.size(); ++i) {
        const ScriptAction& a = actions_[i];
        if (a.kind == K::Wait) continue;
        return a.kind == K::Type || (a.kind == K::Key && a.value == KeyEscape);
    }
    return false;
}

// Consumes actions up to the first "type" or Escape and adds up the waits between: "wait 200",
// "wait 300", "type a" gives 500. Without an answer the rest of the script is used up and the
// result is None.
MessageSource::DialogAnswer MessageSource::takeDialogAnswer(std::string& text, std::uint32_t& waitedMs) {
    waitedMs = 0;
    if (!scripted_) return DialogAnswer::None;
    // What is left of a wait already begun is given up and not added to waitedMs.
    waitUntil_.reset();
    while (next_ < actions_.size()) {
        const ScriptAction& a = actions_[next_++];
        if (a.kind == K::Type) {
            text = a.text;
            return DialogAnswer::Type;
        }
        if (a.kind == K::Key && a.value == KeyEscape) return DialogAnswer::Escape;
        if (a.kind == K::Wait) {
            waitedMs += static_cast<std::uint32_t>(a.value);
            continue;
        }
        // Holds one warning, so when several actions are dropped the last one is named.
        warning_ = "input line " + std::to_string(a.line) + ": a dialog is open; dropped";
    }
    return DialogAnswer::None;
}

// Queues a move as well, so the engine learns of the new position after the messages already
// waiting. This works without a script too.
void MessageSource::movePointer(int x, int y) {
    pointerX_ = x;
    pointerY_ = y;
    Message m;
    m.kind = MessageKind::MouseMove;
    m.x = x;
    m.y = y;
    queue_.push_back(m);
}

DialogResult scriptedDialog(MessageSource& source, std::uint32_t& clock) {
    std::string text;
    std::uint32_t waited = 0;
    MessageSource::DialogAnswer a = source.takeDialogAnswer(text, waited);
    // The waits move the caller's clock before the outcome is looked at, so time passes even for a
    // cancelled or abandoned dialog.
    clock += waited;
    switch (a) {
        case MessageSource::DialogAnswer::Type:
            // Script text is UTF-8 and the engine wants cp932; text that cp932 cannot hold is
            // reported as its own outcome.
            if (auto cp932 = utf8ToCp932(text)) return {DialogResult::Kind::Ok, *cp932};
            return {DialogResult::Kind::Unencodable, {}};
        case MessageSource::DialogAnswer::Escape: return {DialogResult::Kind::Cancel, {}};
        case MessageSource::DialogAnswer::None: break;
    }
    return {DialogResult::Kind::Abandoned, {}};
}

std::optional<std::array<int, 3>> scriptedVolumes(MessageSource& source, std::uint32_t& clock,
                                                  const std::array<int, 3>& current) {
    DialogResult r = scriptedDialog(source, clock);
    if (r.kind == DialogResult::Kind::Abandoned) return std::nullopt;
    std::array<int, 3> volumes = current;
    // A cancelled dialog, or text cp932 cannot hold, leaves the volumes as they were; only a
    // script that ran out gives no result.
    if (r.kind != DialogResult::Kind::Ok) return volumes;
    std::istringstream in(r.text);
    for (int& v : volumes) {
        int typed = 0;
        // Stops at the first word that is no number and leaves the rest: "50 120" over 80, 80, 80
        // gives 50, 100, 80.
        if (!(in >> typed)) break;
        v = std::clamp(typed, 0, 100);
    }
    return volumes;
}

bool MessageSource::nextIsPadPress() const {
    if (!scripted_) return false;
    for (std::size_t i = next_; i < actions_.size(); ++i) {
        const ScriptAction& a = actions_[i];
        // Releases and axis moves are skipped, so the release of an earlier "pad-hold" does not
        // hide the press behind it.
        if (a.kind == K::Wait || a.kind == K::PadRelease || a.kind == K::PadAxis) continue;
        return a.kind == K::Pad || a.kind == K::PadHold;
    }
    return false;
}

std::optional<PadButton> MessageSource::takePadPress(std::uint32_t& waitedMs) {
    // Checked first so that the loop below ends at a press and never uses up a click or a "type"
    // line. waitedMs is added to, so the caller sets it to 0.
    if (!nextIsPadPress()) return std::nullopt;
    waitUntil_.reset();
    while (next_ < actions_.size()) {
        const ScriptAction& a = actions_[next_++];
        if (a.kind == K::Wait) waitedMs += static_cast<std::uint32_t>(a.value);
        if (a.kind == K::Pad || a.kind == K::PadHold) return static_cast<PadButton>(a.value);
    }
    return std::nullopt;
}

// Plays the on-screen keyboard with the script's pad presses, one per pass, starting from the
// dialog's own text. It ends at the latest when the next thing in the script is no press, which
// counts as abandoned.
DialogResult scriptedKeyboardDialog(MessageSource& source, std::uint32_t& clock, const InputDialog& dialog) {
    ScreenKeyboard keyboard(dialog.numeric         ? ScreenKeyboard::Kind::Digits
                            : dialog.fullWidthOnly ? ScreenKeyboard::Kind::FullWidth
                                                   : ScreenKeyboard::Kind::Text);
    std::string entry = cp932ToUtf8(dialog.text);
    for (;;) {
        std::uint32_t waited = 0;
        const std::optional<PadButton> b = source.takePadPress(waited);
        clock += waited;
        if (!b) return {DialogResult::Kind::Abandoned, {}};
        // In a dialog that cannot be cancelled, Back goes to the keyboard like any other button.
        if (*b == PadButton::Back && dialog.cancellable) return {DialogResult::Kind::Cancel, {}};
        // False means the entry is not finished yet and the next press is needed.
        if (!keyboard.padButton(*b, entry)) continue;
        if (auto cp932 = utf8ToCp932(entry)) return {DialogResult::Kind::Ok, *cp932};
        return {DialogResult::Kind::Unencodable, {}};
    }
}

// Gives the text only when "type" is the very next action and no wait is running; otherwise
// nothing is taken. The text stays in UTF-8.
std::optional<std::string> MessageSource::takeTypedText() {
    if (!scripted_ || next_ >= actions_.size() || waitUntil_) return std::nullopt;
    if (actions_[next_].kind != ScriptAction::Kind::Type) return std::nullopt;
    return actions_[next_++].text;
}

}  // namespace velk::platform
