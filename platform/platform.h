#pragma once
// The one interface between the engine and the machine it runs on: a window
// (or none), the clock, the message queue, message boxes and the menu bar.
// Two backends implement it: a real SDL window and a deterministic headless
// machine with a virtual clock.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    std::vector<MenuItem> items;  // a pop-up menu when not empty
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

struct BackendOptions {
    std::optional<std::filesystem::path> inputScript;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual bool headless() const = 0;

    // Milliseconds since start; virtual time in the headless backend.
    virtual std::uint32_t ticks() = 0;
    virtual void sleep(std::uint32_t ms) = 0;

    // At most one message; nothing when the queue is empty (the headless
    // clock then moves on by 1 ms).
    virtual std::optional<Message> takeMessage() = 0;
    virtual void postMessage(Message m) = 0;

    // The engine waits for the player now; scripted player actions are
    // delivered only then.
    virtual void waitingForPlayer(PlayerWait kind) = 0;

    // Timer messages with the given id every `periodMs`, in the clock of the
    // backend.
    virtual void startTimer(int id, std::uint32_t periodMs) = 0;
    virtual void stopTimer(int id) = 0;

    // Shows the picture in the client area.
    virtual void present(const PictureView& picture) = 0;

    // Title and texts are cp932. Modal: nothing of the engine runs meanwhile.
    virtual BoxAnswer messageBox(std::string_view title, std::string_view text, BoxKind kind,
                                 BoxButtons buttons) = 0;

    virtual void setTitle(std::string_view cp932Title) = 0;
    virtual int colorDepth() = 0;

    // Window placement: the client area of the given size at (20, 50).
    virtual void setClientSize(int width, int height) = 0;
    // Full screen at the given picture size; false when refused.
    virtual bool enterFullScreen(int width, int height) = 0;
    virtual bool leaveFullScreen() = 0;

    virtual void setMenuBar(const MenuBar& menu) = 0;
    virtual void showMenuBar(bool shown) = 0;

    // The pointer's look over the window; nothing: the standard arrow.
    virtual void setCursorImage(const CursorImage* image) = 0;

    virtual bool isKeyHeld(Key key) = 0;
    virtual bool isForeground() = 0;

    virtual LocalTime localTime() = 0;

    // Modal; the window keeps painting. Scripted: `type` and `key escape`
    // answer it.
    virtual DialogResult inputDialog(const InputDialog& dialog) = 0;
    // A notice in the window with one button; returns when the player closes
    // it (at once when scripted).
    virtual void notice(std::string_view cp932Text, std::string_view cp932Button) = 0;

    // The pointer in client coordinates; moving it also sends a MouseMove.
    virtual void pointerPosition(int& x, int& y) = 0;
    virtual void warpPointer(int x, int y) = 0;

    virtual void minimizeWindow() = 0;

    // Other programs. The headless backend starts nothing (a test run never
    // launches anything); the engine traces what would have started.
    // Opens a document, folder or address with the desktop's handler (UTF-8).
    virtual void openWithDesktop(std::string_view target) = 0;
    // Starts a program (UTF-8 arguments); with `wait`, its window messages
    // arrive as User messages and `programRunning` tells when it ended.
    virtual bool startProgram(const std::vector<std::string>& argv, bool wait) = 0;
    virtual bool programRunning() = 0;
};

// Picks the SDL backend when a display is there and `forceHeadless` is off,
// otherwise the headless one. Nothing when the SDL window cannot be made and
// headless was not allowed as a fallback.
std::unique_ptr<Backend> createHeadlessBackend(const BackendOptions& options);
std::unique_ptr<Backend> createSdlBackend(const BackendOptions& options);
bool displayAvailable();

// The SDL window as the engine gets it: from the window module next to the
// program, loaded only now. Nothing when there is no display (`why` empty) or
// the module cannot be loaded (`why` says why). A bad input script throws
// InputScriptError as the headless backend does.
std::unique_ptr<Backend> loadWindowBackend(const BackendOptions& options, std::string& why);

}  // namespace velk::platform
