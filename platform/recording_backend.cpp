// SPDX-License-Identifier: MIT
// A recorded play: a backend around the real one (a window, or a headless
// run with its own input script) that writes what the player does as an
// input script, such that a headless replay of it gives the same run, trace
// times included.
//
// What makes the replay exact:
// - The engine sees a clock of its own that moves as the headless clock
//   does: by the length of a sleep, and by 1 ms at a look at the queue that
//   finds nothing. A window's real clock runs ahead of it while the engine
//   works; once it is more than kSlackMs ahead, an idle look moves the
//   engine's clock on to the real one, and the script says so (`at T`,
//   `clock T2`).
// - The player's actions reach the engine only through a script of the same
//   kind as the replay's: each host event becomes an action due at the next
//   millisecond, appended to a script that grows as the play goes on. When
//   the engine takes an action, the file gets `at T` and the action, T being
//   the engine time of that look; a replay delivers it at the same look.
// - Posted messages and timers are kept here, in the engine's clock.
// - Boxes and dialogs are the real ones; their answers are written as given.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>

#include "platform/encoding.h"
#include "platform/forwarding_backend.h"
#include "platform/message_source.h"
#include "platform/platform.h"

namespace velk::platform {
namespace {

// How far a window's real clock may run ahead of the engine's before the
// engine's catches up: one frame of a 60 Hz display, so that a lag never
// shows, while an idle engine (whose 1 ms looks take a little longer than
// 1 ms) needs a catch-up only every few hundred looks.
constexpr std::uint32_t kSlackMs = 16;
constexpr int kWheelNotch = 120;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool isModifier(int key) { return key == KeyCtrl || key == KeyAlt || key == KeyShift; }

// What the engine is not to see of the real backend goes through the
// script here; the rest is handed on.
class RecordingBackend final : public ForwardingBackend {
public:
    RecordingBackend(std::unique_ptr<Backend> inner, std::unique_ptr<std::FILE, FileClose> out)
        : ForwardingBackend(std::move(inner)), out_(std::move(out)), live_({}, true), base_(this->inner().ticks()) {
        live_.keepScriptOpen();
    }

    void writeLine(const std::string& line) {
        if (failed_) return;
        // Flushed at once: a crash or a kill leaves the play up to here.
        if (std::fputs((line + '\n').c_str(), out_.get()) < 0 || std::fflush(out_.get()) != 0) {
            failed_ = true;
            std::cerr << "velkora: cannot write the recording; it stops here\n";
        }
    }

    std::uint32_t ticks() override { return clock_; }
    void sleep(std::uint32_t ms) override {
        inner().sleep(ms);
        clock_ += ms;
    }

    std::uint32_t randomSeed() override {
        const std::uint32_t seed = inner().randomSeed();
        ScriptAction a;
        a.kind = ScriptAction::Kind::Seed;
        a.value = static_cast<int>(seed);
        writeLine(scriptLine(a));
        return seed;
    }

    std::optional<Message> takeMessage() override { return take(); }
    // An idle engine looks every millisecond here, as headless: its clock
    // moves by 1 ms a look that finds nothing.
    std::optional<Message> waitMessage(std::uint32_t) override { return take(); }

    void postMessage(Message m) override { live_.post(std::move(m)); }
    void waitingForPlayer(PlayerWait kind) override {
        inner().waitingForPlayer(kind);
        live_.waitingForPlayer(kind != PlayerWait::Interruptible);
        waitKind_ = kind;
    }
    void startTimer(int id, std::uint32_t periodMs) override { live_.startTimer(id, periodMs, clock_); }
    void stopTimer(int id) override { live_.stopTimer(id); }

    BoxAnswer messageBox(std::string_view title, std::string_view text, BoxKind kind, BoxButtons buttons) override {
        const BoxAnswer answer = inner().messageBox(title, text, kind, buttons);
        // An OK box takes an `answer` next in a replay too: one is written
        // for it, so that it never takes the next box's.
        ScriptAction a;
        a.kind = ScriptAction::Kind::Answer;
        a.value = answer == BoxAnswer::No ? 0 : 1;
        writeLine(scriptLine(a));
        return answer;
    }

    void setFunctionKeysToGame(bool toGame) override {
        inner().setFunctionKeysToGame(toGame);
        live_.setFunctionKeysToGame(toGame);
    }

    // As the replay sees them: the keys the script holds, the window in front.
    bool isKeyHeld(Key key) override { return live_.keyHeld(key); }
    bool isForeground() override { return true; }

    DialogResult inputDialog(const InputDialog& dialog) override {
        DialogResult r = inner().inputDialog(dialog);
        switch (r.kind) {
            case DialogResult::Kind::Ok: writeTyped(cp932ToUtf8(r.text)); break;
            case DialogResult::Kind::Cancel: writeEscape(); break;
            case DialogResult::Kind::Unencodable:
                // Any character without a cp932 form is refused alike; the
                // engine does not look at the rest.
                writeTyped(cp932ToUtf8(r.text) + "\xF0\x9F\x98\x80");
                r.text.clear();
                break;
            case DialogResult::Kind::Abandoned: break;  // a replay runs out of answers there too
        }
        return r;
    }
    std::optional<std::array<int, 3>> volumeDialog(
        const VolumeDialog& dialog, const std::function<void(const std::array<int, 3>&)>& moved) override {
        auto volumes = inner().volumeDialog(dialog, moved);
        if (volumes)
            writeTyped(std::to_string((*volumes)[0]) + ' ' + std::to_string((*volumes)[1]) + ' ' +
                       std::to_string((*volumes)[2]));
        return volumes;
    }
    DialogResult choiceDialog(const ChoiceDialog& dialog) override {
        DialogResult r = inner().choiceDialog(dialog);
        if (r.kind == DialogResult::Kind::Ok) writeTyped(cp932ToUtf8(r.text));
        if (r.kind == DialogResult::Kind::Cancel) writeEscape();
        return r;
    }

    void pointerPosition(int& x, int& y) override {
        x = live_.pointerX();
        y = live_.pointerY();
    }
    void warpPointer(int x, int y) override {
        live_.movePointer(x, y);
        // The host reports the move as well; it is no player's move.
        appendedX_ = hostX_ = x;
        appendedY_ = hostY_ = y;
        inner().warpPointer(x, y);
    }
private:
    std::optional<Message> take() {
        const std::optional<PlayerWait> kind = std::exchange(waitKind_, std::nullopt);
        // A replay ends at the first look of a player wait that finds its
        // script used up, before any timer: when the scripted player that is
        // recorded may be at its end, it is asked first.
        bool pulled = false;
        if (kind && *kind != PlayerWait::Interruptible && live_.queueEmpty() && live_.waitingActions() == 0 &&
            !innerEnded_) {
            pullHost(kind);
            pulled = true;
        }
        std::optional<Message> m = live_.take(clock_);
        writeTaken();
        if (std::string w = live_.takeWarning(); !w.empty()) std::cerr << w << '\n';
        // The recorded run's own script can end long after its last action
        // (its waits pass no action on): a replay is held to the same end.
        if (m && m->kind == MessageKind::EndOfInput) writeLine("at " + std::to_string(clock_));
        if (m) return m;
        if (!pulled) pullHost(kind);
        idleTick();
        return std::nullopt;
    }

    // The clock after a look that found nothing.
    void idleTick() {
        const std::uint32_t at = clock_;
        ++clock_;
        // A headless run's actions come from its own script, in this clock.
        if (inner().headless()) return;
        const std::uint32_t real = inner().ticks() - base_;
        const auto ahead = static_cast<std::int32_t>(real - clock_);
        if (ahead > static_cast<std::int32_t>(kSlackMs)) {
            writeLine("at " + std::to_string(at));
            writeLine("clock " + std::to_string(real));
            clock_ = real;
        } else if (ahead < 0) {
            // Looks quicker than 1 ms (the engine was drawing): never ahead
            // of the real clock.
            inner().sleep(static_cast<std::uint32_t>(-ahead));
        }
    }

    // The actions the engine took at this look, into the file.
    void writeTaken() {
        for (; written_ < live_.taken(); ++written_) {
            const ScriptAction& a = live_.action(written_);
            if (a.kind == ScriptAction::Kind::At) continue;
            writeLine("at " + std::to_string(clock_));
            writeLine(scriptLine(a));
        }
    }

    void writeTyped(const std::string& utf8) {
        ScriptAction a;
        a.kind = ScriptAction::Kind::Type;
        a.text = utf8;
        writeLine(scriptLine(a));
    }
    void writeEscape() {
        ScriptAction a;
        a.kind = ScriptAction::Kind::Key;
        a.value = KeyEscape;
        writeLine(scriptLine(a));
    }

    // An action the player did now, for the engine's next millisecond.
    void append(ScriptAction a) {
        ScriptAction at;
        at.kind = ScriptAction::Kind::At;
        at.value = static_cast<int>(clock_ + 1);
        live_.append(at);
        if (a.kind == ScriptAction::Kind::Click || a.kind == ScriptAction::Kind::RClick ||
            a.kind == ScriptAction::Kind::Move) {
            appendedX_ = a.x;
            appendedY_ = a.y;
        }
        if (a.kind == ScriptAction::Kind::Hold) held_.insert(a.value);
        if (a.kind == ScriptAction::Kind::Release) held_.erase(a.value);
        live_.append(std::move(a));
    }
    // An action of one kind and its one value (a key, a button, a command).
    void appendValue(ScriptAction::Kind kind, int value = 0) {
        ScriptAction a;
        a.kind = kind;
        a.value = value;
        append(std::move(a));
    }
    void appendAt(ScriptAction::Kind kind, int x, int y) {
        ScriptAction a;
        a.kind = kind;
        a.hasPosition = true;
        a.x = x;
        a.y = y;
        append(std::move(a));
    }

    // What the host has for the engine, as actions.
    void pullHost(std::optional<PlayerWait> kind) {
        while (auto m = inner().takeMessage()) hostMessage(*m);
        // A window reports no press of Alt, and no release of a modifier
        // while Alt is down: the keyboard's state says.
        for (Key k : {KeyCtrl, KeyAlt, KeyShift}) {
            const bool down = inner().isKeyHeld(k);
            if (down && !held_.count(k)) appendValue(ScriptAction::Kind::Hold, k);
            if (!down && held_.count(k)) appendValue(ScriptAction::Kind::Release, k);
        }
        // The pointer's way matters where the engine highlights what is
        // under it (buttons, choices) and to a button wait's pointer line;
        // elsewhere only clicks carry it. One move at a time.
        const bool pointerMatters = kind == PlayerWait::Button || kind == PlayerWait::Select;
        if (pointerMatters && live_.waitingActions() == 0 && (hostX_ != appendedX_ || hostY_ != appendedY_))
            appendAt(ScriptAction::Kind::Move, hostX_, hostY_);
    }

    void hostMessage(const Message& m) {
        using K = ScriptAction::Kind;
        switch (m.kind) {
            case MessageKind::MouseMove:
                hostX_ = m.x;
                hostY_ = m.y;
                break;
            case MessageKind::LButtonDown:
            case MessageKind::RButtonDown:
                // The whole click at the press, when the engine reacts.
                hostX_ = m.x;
                hostY_ = m.y;
                appendAt(m.kind == MessageKind::LButtonDown ? K::Click : K::RClick, m.x, m.y);
                break;
            case MessageKind::Wheel:
                if (m.value / kWheelNotch != 0) appendValue(K::Wheel, m.value / kWheelNotch);
                break;
            case MessageKind::KeyDown:
                if (isModifier(m.value)) {
                    if (!held_.count(m.value)) appendValue(K::Hold, m.value);
                } else if (!keyName(static_cast<Key>(m.value)).empty()) {
                    // Pressed and released at once; a held key repeats.
                    appendValue(K::Key, m.value);
                }
                break;
            case MessageKind::KeyUp:
            case MessageKind::SysKeyUp:
                if (isModifier(m.value) && held_.count(m.value)) appendValue(K::Release, m.value);
                break;
            case MessageKind::Close: appendValue(K::Close); break;
            case MessageKind::Command:
            case MessageKind::User:
                appendValue(m.kind == MessageKind::Command ? K::Menu : K::Message, m.value);
                break;
            case MessageKind::Reload: appendValue(K::Reload); break;
            case MessageKind::Screenshot: {
                ScriptAction a;
                a.kind = K::Screenshot;
                a.text = m.text;
                append(std::move(a));
                break;
            }
            // The pad as it went: a held button or a stick held over matters
            // to the engine as long as it is held.
            case MessageKind::PadDown:
            case MessageKind::PadUp:
                appendValue(m.kind == MessageKind::PadDown ? K::PadHold : K::PadRelease, m.value);
                break;
            case MessageKind::PadAxis: {
                ScriptAction a;
                a.kind = K::PadAxis;
                a.value = m.value;
                a.x = m.x;
                append(std::move(a));
                break;
            }
            case MessageKind::EndOfInput:
                // The recorded run's own script is used up: so is the
                // recording, once the engine has taken what is appended.
                live_.closeScript();
                innerEnded_ = true;
                break;
            // Part of a press or a key (above), or the window's own upkeep,
            // which a replay has no word for.
            case MessageKind::LButtonUp:
            case MessageKind::RButtonUp:
            case MessageKind::Char:
            case MessageKind::Paint:
            case MessageKind::Size:
            case MessageKind::Timer: break;
        }
    }

    std::unique_ptr<std::FILE, FileClose> out_;
    bool failed_ = false;
    // The engine's side: posted messages, timers and the player's actions.
    MessageSource live_;
    std::size_t written_ = 0;
    std::uint32_t base_;
    std::uint32_t clock_ = 0;
    std::optional<PlayerWait> waitKind_;
    bool innerEnded_ = false;
    // The pointer as the host last reported it, and as the appended actions leave it.
    int hostX_ = 0;
    int hostY_ = 0;
    int appendedX_ = 0;
    int appendedY_ = 0;
    // Modifiers held once the appended actions are taken.
    std::set<int> held_;
};

}  // namespace

std::unique_ptr<Backend> recordRun(std::unique_ptr<Backend> inner, const std::filesystem::path& file,
                                   std::string_view header, std::string& why) {
    std::unique_ptr<std::FILE, FileClose> out(std::fopen(file.c_str(), "wb"));
    if (!out) {
        why = "cannot write the recording " + file.string();
        return nullptr;
    }
    auto backend = std::make_unique<RecordingBackend>(std::move(inner), std::move(out));
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find('\n', start);
        if (end == std::string_view::npos) end = header.size();
        backend->writeLine("# " + std::string(header.substr(start, end - start)));
        start = end + 1;
    }
    return backend;
}

}  // namespace velk::platform
