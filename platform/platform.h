// SPDX-License-Identifier: MIT
#pragma once
// The one interface between the engine and the machine it runs on: a window
// (or none), the clock, the message queue, message boxes and the menu bar.
// Two backends implement it: a real SDL window and a deterministic headless
// machine with a virtual clock.
#include <cstdint>
#include <array>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gamepad.h"

namespace velk::platform {

// Keys the engine asks about or receives in key messages. Printable ASCII
// keys use their character code; the others are above 255.
enum Key : int {
    KeyNone = 0,
    KeyBackspace = 8,
    KeyTab = 9,
    KeyEnter = 13,
    KeyEscape = 27,
    KeySpace = 32,
    KeyUp = 256,
    KeyDown,
    KeyLeft,
    KeyRight,
    KeyPageUp,
    KeyPageDown,
    KeyCtrl,
    KeyAlt,
    KeyShift,
    KeyF1,  // KeyF1 + n - 1 is Fn, up to F12
    KeyF12 = KeyF1 + 11,
};

enum class MessageKind : std::uint8_t {
    MouseMove,    // x, y in client coordinates
    LButtonDown,  // x, y
    LButtonUp,    // x, y
    RButtonDown,  // x, y
    RButtonUp,    // x, y
    Wheel,        // value: signed delta, positive away from the player (120 a notch)
    Char,         // value: character code (Enter 13, space 32, ...)
    KeyDown,      // value: Key
    KeyUp,        // value: Key
    SysKeyUp,     // value: Key (Alt released)
    Close,        // the window's close button
    Paint,
    Timer,        // value: timer id
    Command,      // value: menu command id
    Size,         // the window was restored
    Screenshot,   // text: name; write the window picture (scripted input)
    EndOfInput,   // the scripted input is used up while the engine waits for the player
    User,         // value: a window message number sent by another program (or the input script)
    PadDown,      // value: PadButton; a button of any gamepad went down
    PadUp,        // value: PadButton
    PadAxis,      // value: PadAxis, x: its position (-32767..32767; triggers 0..32767)
    Reload,       // the scenario files changed (the input script's `reload`)
};

struct Message {
    MessageKind kind = MessageKind::Paint;
    int x = 0;
    int y = 0;
    int value = 0;
    std::string text;
};

enum class BoxKind { Plain, Information, Error, Question };
enum class BoxButtons { Ok, YesNo };
enum class BoxAnswer { Ok, Yes, No };

// What the engine is waiting for when it waits for the player.
enum class PlayerWait {
    Click,
    Page,
    Button,
    Select,
    Input,
    Confirm,
    Program,  // a program started with a wait, or the browser notice
    // The player may cut what the engine does (a delay, a trap armed between
    // statements), but the engine does not wait for it: running out of
    // scripted actions here does not end the run.
    Interruptible,
};
const char* playerWaitName(PlayerWait w);

// A 24-bit picture, blue-green-red, rows bottom-up and padded to four bytes.
struct PictureView {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// A rectangle of a picture in client coordinates (top row 0).
struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    // The smallest rectangle holding both.
    PictureArea unite(const PictureArea& other) const;
};

// A colour mouse cursor: rgba bytes, top row first, 4 bytes a pixel.
struct CursorImage {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint8_t> rgba;
};

// A menu as the window shows it; captions are cp932.
struct MenuItem {
    int id = 0;  // 0 for a pop-up or a separator
    std::string caption;
    bool checked = false;
    bool separator = false;
    bool popup = false;           // a pop-up menu, even while it holds no items
    std::vector<MenuItem> items;  // a pop-up menu when not empty
    bool isPopup() const { return popup || !items.empty(); }
    // An item that gives a command when chosen.
    bool isCommand() const { return !separator && !isPopup(); }
    bool operator==(const MenuItem&) const = default;
};
using MenuBar = std::vector<MenuItem>;

struct LocalTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A modal text-entry dialog in the engine's window. Texts are cp932; sizes
// are pixels, 0 for the dialog's own layout.
struct InputDialog {
    std::string caption;
    std::string prompt;
    std::string text;  // what the edit box holds when it opens
    std::string button;
    bool cancellable = false;  // Escape and the close box answer Cancel
    bool reopen = false;       // again after a refusal: the entry stays as the player left it
    // What the entry takes, for the keyboard on the screen: digits, or
    // full-width characters only.
    bool numeric = false;
    bool fullWidthOnly = false;
    int width = 0;
    int height = 0;
    int editWidth = 0;
    int editHeight = 0;
};
struct DialogResult {
    enum class Kind {
        Ok,         // `text` is what was entered
        Cancel,
        Abandoned,  // the scripted input is used up: the run ends
        Unencodable // the entry holds a character without a cp932 form; `text` is the rest
    };
    Kind kind = Kind::Ok;
    std::string text;
};

// The modal volume dialog: three vertical sliders 0-100, the top end full
// volume. Texts are cp932.
struct VolumeDialog {
    std::string caption;
    std::array<std::string, 3> labels;
    std::array<int, 3> volumes{};
    bool lastDisabled = false;  // the third slider cannot be moved
};
// The modal choice dialog: a drop-down list, OK and Cancel. Texts are cp932.
struct ChoiceDialog {
    std::string caption;
    std::vector<std::string> choices;
    int selected = 0;
};

// How big the window shows the picture. Auto is the choice made for a
// player who made none: 2x when that fits the desktop, else 1x (see
// scaledWindow). Fit is the largest whole scale that fits the desktop; Fill
// the largest picture at any scale (aspect kept) that fits it.
enum class WindowScale : std::uint8_t { Auto, One, Two, Three, Fit, Fill };

class EndSignals;

struct BackendOptions {
    std::optional<std::filesystem::path> inputScript;
    // The program's requests to end from outside: a modal dialog open when
    // one comes gives way (it returns as cancelled) so that the engine can
    // end. None: dialogs wait for the player only.
    const EndSignals* endSignals = nullptr;
    // The window's title (UTF-8) until the scenario gives one: a desktop
    // names an untitled window itself ("Unnamed Window").
    std::string title;
};

// What the engine may rely on from either backend. Not thread-safe: the
// engine calls it from its one thread.
// What the window's mode mark shows (Backend::showModeMark).
enum class ModeMark : std::uint8_t { None, Skip, Auto };

// What the window shows over the picture for the game's author (texts
// UTF-8): a one-line notice at the picture's foot, and a panel of lines in
// its top left corner. Empty texts: nothing.
struct AuthorView {
    std::string notice;
    bool noticeIsError = false;
    std::vector<std::string> panel;
    bool operator==(const AuthorView&) const = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // True for the machine without a window (virtual clock, scripted player).
    virtual bool headless() const = 0;

    // Milliseconds since the backend was made; never goes back (it wraps
    // after 49 days). The headless clock is virtual: it moves only in
    // `sleep` and when `takeMessage` finds nothing.
    virtual std::uint32_t ticks() = 0;
    // Returns after at least `ms` (the headless clock moves on by exactly
    // `ms` at once). No message is taken meanwhile: host events wait in the
    // queue, the window is not redrawn.
    virtual void sleep(std::uint32_t ms) = 0;

    // At most one message: the queued ones first (the host's, posted and
    // scripted, in the order they came), then one tick of a timer that is
    // due. Nothing when the queue is empty; the headless clock then moves on
    // by 1 ms, the window backend waits up to about 1 ms for the host
    // instead (not when a picture was presented since the last call: the
    // engine is busy drawing, as when it skips).
    virtual std::optional<Message> takeMessage() = 0;
    // As `takeMessage`, for an engine with nothing to do for `maxWaitMs`:
    // when nothing is queued, the window backend waits for the host up to
    // then (not past a timer tick, nor a frame that is due) instead of about
    // 1 ms. Headless it is `takeMessage`: the clock moves on by 1 ms.
    virtual std::optional<Message> waitMessage(std::uint32_t maxWaitMs) {
        static_cast<void>(maxWaitMs);
        return takeMessage();
    }
    // Queued behind the messages already waiting; never delivered from
    // inside this call.
    virtual void postMessage(Message m) = 0;

    // The seed of the random generator for a boot cycle; asked once at every
    // boot. An input script's `seed` gives it; otherwise a window takes the
    // clock, and a headless run 0, so that it draws the same numbers every
    // time.
    virtual std::uint32_t randomSeed() { return ticks(); }

    // The engine waits for the player now; scripted player actions are
    // delivered only then. It holds for the next `takeMessage` only.
    virtual void waitingForPlayer(PlayerWait kind) = 0;

    // Timer messages with the given id every `periodMs` (at least 1), in the
    // clock of the backend, from now; starting an id again restarts it. A
    // tick missed while the engine took no messages is not made up for.
    virtual void startTimer(int id, std::uint32_t periodMs) = 0;
    virtual void stopTimer(int id) = 0;

    // Shows the picture in the client area. Whatever the backend keeps of it
    // is copied before `present` returns: the caller may change or free the
    // pixels at once. A picture without pixels, of no size or with a stride
    // shorter than its rows is ignored. The window appears with its first
    // picture. It shows the newest picture at most once a display refresh,
    // and always before `sleep`, `waitingForPlayer` and a screenshot: a
    // burst of presents costs one frame.
    virtual void present(const PictureView& picture) = 0;
    // As `present`, when the caller knows that the picture differs from the
    // one it presented last only inside `changed`: only that part is read.
    virtual void presentChanged(const PictureView& picture, const PictureArea& changed) {
        static_cast<void>(changed);
        present(picture);
    }
    // The picture last presented, as the backend copied it: what the window
    // shows, and what a screenshot writes. Its pixels stay valid until the
    // next `present`. Without pixels before the first picture, and in the
    // headless backend when its input script takes no screenshot (it keeps
    // no copy then).
    virtual PictureView presented() const = 0;
    // Shows the picture last presented again (the window was uncovered or
    // changed its size); nothing before the first picture.
    virtual void repaint() = 0;

    // What goes on while a box or dialog is open: the backend calls it
    // between the frames of each one. The engine mixes its sound there, so
    // that music, loops and effects go on under a box as they do around it.
    // Empty: nothing goes on. Headless boxes and dialogs take no time and
    // never call it.
    virtual void setModalWork(std::function<void()> work) { static_cast<void>(work); }

    // Title and texts are cp932. Modal: nothing of the engine runs meanwhile
    // but the modal work.
    // With an input script (and always headless) the box is written to
    // stderr instead, and a question takes the script's next `answer`, yes
    // when there is none.
    virtual BoxAnswer messageBox(std::string_view title, std::string_view text, BoxKind kind,
                                 BoxButtons buttons) = 0;

    virtual void setTitle(std::string_view cp932Title) = 0;
    // Bits per pixel of the display the window is on (24 or 32 on today's
    // displays; 32 when it cannot be told). Headless: 32, or the value of
    // VELKORA_HEADLESS_DEPTH. Only says whether the display has more than 256
    // colours; pictures are always given in 24 bits.
    virtual int colorDepth() = 0;

    // Window placement: the client area for a picture of the given size (at
    // the window's scale) at (20, 50), moved up and left as far as it must
    // to stay on the desktop.
    virtual void setClientSize(int width, int height) = 0;
    // The picture in the window at a whole scale, or for Fill as large as
    // the desktop allows (full screen still fills the desktop, aspect
    // kept). `smooth`: linear filtering instead of whole pixels, at every
    // scale. The menu bar keeps its size. Until the first call the window
    // shows the picture at 1x. Returns the whole scale the window takes for
    // the request (for Fill the whole part of its scale; for the current
    // picture size). Headless: nothing, and 1.
    virtual int setWindowScale(WindowScale scale, bool smooth) {
        static_cast<void>(scale);
        static_cast<void>(smooth);
        return 1;
    }
    // A small mark over the picture's top right corner while the player's
    // skip or auto mode is on. It is the window's, like the menu bar: never
    // part of the picture (`presented`, screenshots). Headless: nothing.
    virtual void showModeMark(ModeMark mark) { static_cast<void>(mark); }
    // The author's notice and panel over the picture, in place of the ones
    // shown before. Like the mode mark, never part of the picture. Headless:
    // nothing.
    virtual void showAuthorView(const AuthorView& view) { static_cast<void>(view); }
    // A short notice (cp932) over the bottom of the picture that goes by
    // itself after a moment, the window's as the mode mark is. Headless:
    // nothing.
    virtual void showNotice(std::string_view cp932Text) { static_cast<void>(cp932Text); }
    // While a button wait reports the function keys to the game, they are
    // the game's; otherwise F5 and F9 are the player's quick save and quick
    // load (see player_commands.h).
    virtual void setFunctionKeysToGame(bool toGame) { static_cast<void>(toGame); }
    // Full screen at the given picture size; false when refused.
    virtual bool enterFullScreen(int width, int height) = 0;
    virtual bool leaveFullScreen() = 0;

    // The menu is copied; the bar is redrawn at once when the window shows.
    virtual void setMenuBar(const MenuBar& menu) = 0;
    virtual void showMenuBar(bool shown) = 0;

    // The pointer's look over the window; nothing: the standard arrow. The
    // image is read during the call only; a malformed one (no size, or rgba
    // not width x height x 4 bytes) leaves the pointer as it was.
    virtual void setCursorImage(const CursorImage* image) = 0;

    // A key held by the script (`hold`), or by the real player as the host
    // last reported it to `takeMessage`.
    virtual bool isKeyHeld(Key key) = 0;
    // The window has the keyboard; always true headless.
    virtual bool isForeground() = 0;

    virtual LocalTime localTime() = 0;

    // Modal; the window keeps painting. Scripted: `type` and `key escape`
    // answer it, or `pad` actions on the keyboard drawn on the screen
    // (platform/screen_keyboard.h), which the window shows when the pad
    // was the last to be used.
    virtual DialogResult inputDialog(const InputDialog& dialog) = 0;
    // Modal, in the window. `moved` gets the three volumes at every frame
    // while the dialog is open (the engine applies them and keeps its sound
    // going); the result is the volumes when the dialog closes, nothing
    // when the scripted input is used up (the run ends).
    // Scripted: `type VOICE EFFECTS MUSIC` (three volumes) closes it with
    // those, `key escape` closes it as it is.
    virtual std::optional<std::array<int, 3>> volumeDialog(
        const VolumeDialog& dialog, const std::function<void(const std::array<int, 3>&)>& moved) = 0;
    // Modal, in the window: Ok with `text` the chosen entry, or Cancel.
    // Scripted: `type ENTRY` chooses that entry (any text), `key escape`
    // cancels.
    virtual DialogResult choiceDialog(const ChoiceDialog& dialog) = 0;
    // A notice in the window with one button; returns when the player closes
    // it (at once when scripted).
    virtual void notice(std::string_view cp932Text, std::string_view cp932Button) = 0;

    // Self-voicing: says a text (cp932) through the desktop's speech
    // service, after what is still being said; stopSpeaking cuts all of it.
    // Headless says nothing (the engine traces what it would say).
    virtual void speak(std::string_view cp932Text) { (void)cp932Text; }
    virtual void stopSpeaking() {}

    // The pointer in client coordinates; moving it also sends a MouseMove.
    virtual void pointerPosition(int& x, int& y) = 0;
    virtual void warpPointer(int x, int y) = 0;

    virtual void minimizeWindow() = 0;

    // Sound output: 44.1 kHz, two channels, signed 16-bit samples
    // interleaved. The engine mixes on its own thread and queues what it
    // mixed; the device plays it behind by what is queued. False when there
    // is no device (always headless): the engine then mixes to nothing.
    virtual bool openAudio() = 0;
    virtual void queueAudio(const std::int16_t* samples, std::size_t frames) = 0;
    // Frames queued and not played yet.
    virtual std::size_t queuedAudioFrames() = 0;

    // Other programs. The headless backend starts nothing (a test run never
    // launches anything); the engine traces what would have started.
    // Opens a document, folder or address with the desktop's handler (UTF-8).
    virtual void openWithDesktop(std::string_view target) = 0;
    // Starts a program (UTF-8 arguments); with `wait`, its window messages
    // arrive as User messages and `programRunning` tells when it ended.
    virtual bool startProgram(const std::vector<std::string>& argv, bool wait) = 0;
    virtual bool programRunning() = 0;
};

// A picture as a backend keeps it after `present`: its own copy.
class PresentedPicture {
public:
    // False, keeping the last picture, for one `present` ignores.
    bool copy(const PictureView& picture);
    // As copy, taking only what changed; `changed` is the box around it
    // (the whole picture when its size changed, empty when nothing did).
    bool update(const PictureView& picture, PictureArea& changed);
    // As update, looking only inside the area (clipped to the picture) when
    // the size stays; `taken` is the box around what changed there.
    bool updateArea(const PictureView& picture, const PictureArea& area, PictureArea& taken);
    PictureView view() const { return {bits_.empty() ? nullptr : bits_.data(), width_, height_, stride_}; }

private:
    std::vector<std::uint8_t> bits_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};

std::unique_ptr<Backend> createHeadlessBackend(const BackendOptions& options);

// Wraps a backend so that what the player does becomes an input script in
// `file`, written as the play goes on: replayed with --headless --input it
// gives the same run, to the millisecond. The engine sees a clock of its own
// that follows the backend's (see recording_backend.cpp). `header` is written
// first, as comment lines. Nothing when the file cannot be written (`why`
// says why).
std::unique_ptr<Backend> recordRun(std::unique_ptr<Backend> inner, const std::filesystem::path& file,
                                   std::string_view header, std::string& why);

// True when a display is named (DISPLAY or WAYLAND_DISPLAY) and SDL gives a
// real window on it; otherwise `why` says why, left empty when no display is
// named at all. SDL's video is started once for the whole process and kept
// for the window: a second start may find the display gone.
bool displayAvailable(std::string& why);
bool displayAvailable();
// The SDL window; nothing when it cannot be made (`why`, when given, says why).
// A bad input script throws InputScriptError.
std::unique_ptr<Backend> createSdlBackend(const BackendOptions& options, std::string* why = nullptr);

// The SDL window as the engine gets it: from the window module next to the
// program, loaded only now. Nothing when no display is named (`why` empty),
// or when the display gives no window or the module cannot be loaded (`why`
// says why). A bad input script throws InputScriptError as the headless
// backend does.
std::unique_ptr<Backend> loadWindowBackend(const BackendOptions& options, std::string& why);

}  // namespace velk::platform
