// SPDX-License-Identifier: MIT
#pragma once
// The part of a backend that both backends share: the queue of posted
// messages, the window timers, and the player's actions read from an input
// script.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace velk::platform {

struct ScriptAction {
    enum class Kind {
        Click, RClick, Move, Wheel, Key, Hold, Release, Type, Answer, Menu, Wait, Screenshot, Close, Message,
        Seed,   // value: the random generator's seed for the next boot cycle
        At,     // value: engine ms at which the next action is delivered
        Clock,  // value: engine ms the headless clock moves on to at its next idle look
        Pad,         // value: PadButton pressed and released
        PadHold,     // value: PadButton held down
        PadRelease,  // value: PadButton let go
        PadAxis,     // value: PadAxis, x: its position (-32767..32767)
        Reload, // as if the scenario files had changed
    };
    Kind kind = Kind::Click;
    bool hasPosition = false;
    int x = 0;
    int y = 0;
    // wheel delta in notches, key, menu id, milliseconds, answer (1 yes, 0 no),
    // seed (its 32 bits), pad button or axis
    int value = 0;
    std::string text;
    int line = 0;
};

// Parses an input script; on a bad line, nothing, with `error` telling which.
std::optional<std::vector<ScriptAction>> parseInputScript(std::string_view text, std::string& error);

// The key named in a script ("a", "enter", "f5", "ctrl", ...); KeyNone when unknown.
Key keyFromName(std::string_view name);
// The name a script gives the key; empty for a key it cannot name.
std::string keyName(Key key);
// The action as a line of an input script (without the line break); parsing
// the line gives the action back.
std::string scriptLine(const ScriptAction& a);

class MessageSource;
// An input dialog typed on the keyboard drawn on the screen by the input
// script's pad presses, until 決定 (Start, or A on its key); abandoned when
// the presses end first. Waits on the way move `clock` on.
DialogResult scriptedKeyboardDialog(MessageSource& source, std::uint32_t& clock, const InputDialog& dialog);
// An input dialog answered by the input script: `type` is OK with that text,
// `key escape` Cancel; without either the run is abandoned. Waits on the way
// move `clock` on.
DialogResult scriptedDialog(MessageSource& source, std::uint32_t& clock);

// The volume dialog answered by the input script: `type V E M` gives the
// three volumes (each kept in 0-100; a missing one stays as it was), `key
// escape` the volumes as they were; nothing when the script is used up.
std::optional<std::array<int, 3>> scriptedVolumes(MessageSource& source, std::uint32_t& clock,
                                                  const std::array<int, 3>& current);

class MessageSource {
public:
    // `scripted`: the player's actions come from `actions` (possibly none);
    // otherwise from the real player only.
    MessageSource(std::vector<ScriptAction> actions, bool scripted);

    bool scripted() const { return scripted_; }

    // A script that grows while it is played (a recording): actions are
    // appended as the player acts, and its end is not the end of the input
    // until `closeScript`.
    void keepScriptOpen() { open_ = true; }
    void closeScript() { open_ = false; }
    void append(ScriptAction a) { actions_.push_back(std::move(a)); }
    // Actions taken so far (appended ones included), and the ith of them.
    std::size_t taken() const { return next_; }
    const ScriptAction& action(std::size_t i) const { return actions_.at(i); }
    // Actions appended and not taken yet.
    std::size_t waitingActions() const { return actions_.size() - next_; }

    // The random seed for a boot cycle: a `seed` action next (or met
    // earlier) gives it; nothing when the script never gave one.
    std::optional<std::uint32_t> takeSeed();
    // Where the clock moves on to at its next idle look, after a `clock`
    // action; taken once.
    std::optional<std::uint32_t> takeClockJump() { return std::exchange(clockJump_, std::nullopt); }

    void post(Message m) { queue_.push_back(std::move(m)); }
    // Nothing posted or delivered waits to be taken.
    bool queueEmpty() const { return queue_.empty(); }
    void startTimer(int id, std::uint32_t periodMs, std::uint32_t now);
    void stopTimer(int id) { timers_.erase(id); }
    // `mayEndRun`: when the script is used up, this wait ends the run.
    void waitingForPlayer(bool mayEndRun = true) {
        playerWaiting_ = true;
        playerWaitMayEndRun_ = mayEndRun;
    }
    // An action that can only answer a dialog, met while the engine waits for
    // something else, is reported here and dropped, so a script cannot hang.
    std::string takeWarning() { return std::exchange(warning_, {}); }

    // The next message at time `now`: posted or scripted messages first, then
    // due timer ticks.
    std::optional<Message> take(std::uint32_t now);

    // Milliseconds from `now` until a timer tick is due or a scripted wait
    // ends (0: already); nothing when neither is ahead.
    std::optional<std::uint32_t> msUntilDue(std::uint32_t now) const;

    // For a yes/no box: the scripted answer when the next action is one.
    std::optional<bool> takeAnswer();
    // For an input dialog: the scripted text when the next action is `type`.
    std::optional<std::string> takeTypedText();
    // For a modal dialog: the next action that answers it. `wait` actions on
    // the way are passed (their time is added to `waitedMs`); others cannot
    // reach a modal dialog and are dropped with a warning.
    enum class DialogAnswer { Type, Escape, None };
    // True when the script answers a dialog now (after waits only).
    bool nextAnswersDialog() const;
    // For the keyboard on the screen: the script's next action after waits
    // is a pad press (`pad`, `pad-hold`).
    bool nextIsPadPress() const;
    // That press, the waits on the way passed (their time added to
    // `waitedMs`) and the pad's releases and axes dropped; nothing when the
    // next action is another.
    std::optional<PadButton> takePadPress(std::uint32_t& waitedMs);
    DialogAnswer takeDialogAnswer(std::string& text, std::uint32_t& waitedMs);

    // Held by `hold` until `release`; pressed by `key` until the engine has
    // taken the key's release, as a player's key is down between its press
    // and its release: a wait that looks at the key, not at its messages,
    // sees it too.
    bool keyHeld(Key key) const { return held_.count(key) != 0 || pressed_.count(key) != 0; }
    int pointerX() const { return pointerX_; }
    int pointerY() const { return pointerY_; }
    // Moves the pointer as the engine asked, with the MouseMove it causes.
    void movePointer(int x, int y);
    // While a wait reports the function keys to the game, F5 and F9 are its
    // keys, not the quick save's and load's.
    void setFunctionKeysToGame(bool toGame) { functionKeysToGame_ = toGame; }

private:
    void feed(std::uint32_t now);
    void deliver(const ScriptAction& a);

    struct Timer {
        std::uint32_t period;
        std::uint32_t next;
    };
    std::deque<Message> queue_;
    std::map<int, Timer> timers_;
    std::vector<ScriptAction> actions_;
    std::size_t next_ = 0;
    bool scripted_;
    bool playerWaiting_ = false;
    bool playerWaitMayEndRun_ = true;
    bool endPosted_ = false;
    bool open_ = false;
    std::optional<std::uint32_t> waitUntil_;
    std::optional<std::uint32_t> seed_;
    std::optional<std::uint32_t> clockJump_;
    std::set<int> held_;
    std::multiset<int> pressed_;
    int pointerX_ = 0;
    int pointerY_ = 0;
    bool functionKeysToGame_ = false;
    std::string warning_;
};

}  // namespace velk::platform
