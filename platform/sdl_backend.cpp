// SPDX-License-Identifier: MIT
// The real window: the picture in an SDL window below a menu bar drawn with
// Dear ImGui, the player's input as messages, modal message boxes. With an
// input script the scripted actions are played into the same queue (a demo,
// or a window test), and message boxes take the scripted answer instead of
// blocking.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/desktop.h"
#include "platform/encoding.h"
#include "platform/end_signals.h"
#include "platform/message_source.h"
#include "platform/pixel_upload.h"
#include "platform/platform.h"
#include "platform/script_loader.h"
#include "platform/sdl_author.h"
#include "platform/sdl_dialog.h"
#include "platform/sdl_gamepad.h"
#include "platform/speech.h"
#include "platform/sdl_input.h"
#include "platform/sdl_menu.h"
#include "platform/video_probe.h"
#include "platform/sdl_notice.h"
#include "platform/player_commands.h"

namespace velk::platform {
namespace {

// The client area's place on the desktop in window mode.
constexpr int ClientX = 20;
constexpr int ClientY = 50;
constexpr int AltEnterCommand = 40029;
// The menu bar is redrawn at most this often while it changes.
constexpr std::uint32_t MenuFrameMs = 15;
constexpr Key KeyF10 = static_cast<Key>(KeyF1 + 9);
// A dialog's frames: about sixty a second is smooth typing.
constexpr std::uint32_t DialogFrameMs = 15;
// How long after the first showing a window manager may take to tell the
// frame it puts round the window: it answers within a few frames, and past
// this the window is taken to have none.
constexpr std::uint32_t FrameWaitMs = 1000;
// A trial start of the video that has not ended by then hangs: a display
// that answers at all answers within a fraction of this.
constexpr std::chrono::milliseconds TrialStartLimit{5000};

struct WindowClose {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererClose {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct TextureClose {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct CursorFree {
    void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
};

void initHints() {
    // SIGINT and SIGTERM end the process as usual instead of becoming a
    // close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click on an inactive window is a click, as on the classic desktop.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A 640x480 picture needs no GPU, and starting OpenGL (a software one on
    // a virtual display) costs the first frame a few hundred milliseconds.
    // The environment's SDL_RENDER_DRIVER still wins.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The desktop's volume mixer names the program, and the stream (below)
    // the game, instead of "SDL Application" and "Audio Stream".
    SDL_SetHint(SDL_HINT_APP_NAME, "Velkora");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Velkora");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
}

// The last user of SDL also ends what SDL started beside the video (its
// desktop-bus connection); a sound player may still hold SDL otherwise.
void releaseVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

std::string_view environment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::string namedDisplay() {
#ifdef __EMSCRIPTEN__
    // A page always has its canvas.
    return "canvas";
#endif
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return v;
    return {};
}

// SDL's video, started once for the whole process and kept until its end.
// Started a second time it may meet a display that has stopped answering,
// and SDL then falls back without a word to a driver that shows nothing.
class Video {
public:
    static const Video& get() {
        static const Video video;
        return video;
    }
    bool ready() const { return ready_; }
    // Why there is no window when not ready.
    const std::string& why() const { return why_; }

    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

private:
    Video() {
        initHints();
        const std::string display = namedDisplay();
        // SDL's Wayland start dies on some compositors (one without an input
        // seat): tried in a child first. Elsewhere it is not needed.
        if (videoStartMayUseWayland(environment("SDL_VIDEODRIVER"), environment("DISPLAY"),
                                    environment("WAYLAND_DISPLAY"))) {
            if (auto dies = trialVideoStart(TrialStartLimit)) {
                why_ = "cannot open the display " + display + ": " + *dies;
                return;
            }
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why_ = "cannot open the display " + display + ": " + SDL_GetError();
            return;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* requested = std::getenv("SDL_VIDEODRIVER");
        if (!videoDriverGivesWindow(driver ? driver : "", requested ? requested : "")) {
            why_ = "the display " + display + " does not answer; SDL offers only its " + (driver ? driver : "unknown") +
                   " driver";
            releaseVideo();
            return;
        }
        ready_ = true;
    }
    ~Video() {
        if (ready_) releaseVideo();
    }

    bool ready_ = false;
    std::string why_;
};

BoxAnswer printedBox(std::string_view title, std::string_view text, BoxButtons buttons, std::optional<bool> answer) {
    std::cerr << cp932ToUtf8(title) << '\n' << cp932ToUtf8(text) << '\n';
    if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
    return (!answer || *answer) ? BoxAnswer::Yes : BoxAnswer::No;
}

// Where a held key's press went, so that its release goes the same way.
enum class KeyPress : std::uint8_t { None, Game, Menu };

// The key a pad button stands for in the menu bar and in the dialogs: A
// chooses, B closes, the D-pad moves; 0 for the others.
SDL_Keycode keyOfPadButton(int button) {
    switch (static_cast<PadButton>(button)) {
        case PadButton::A: return SDLK_RETURN;
        case PadButton::B: return SDLK_ESCAPE;
        case PadButton::DpadUp: return SDLK_UP;
        case PadButton::DpadDown: return SDLK_DOWN;
        case PadButton::DpadLeft: return SDLK_LEFT;
        case PadButton::DpadRight: return SDLK_RIGHT;
        default: return 0;
    }
}

// A key event made for a pad's button carries this in its padding: it is no
// key of the real keyboard.
constexpr Uint8 kFromPad = 1;

bool synthetic(const SDL_Event& e) {
    return (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.padding2 == kFromPad;
}

SDL_Event keyEventOf(SDL_Keycode sym, bool down, Uint32 windowId) {
    SDL_Event k{};
    k.key.padding2 = kFromPad;
    k.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    k.key.windowID = windowId;
    k.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    k.key.keysym.sym = sym;
    k.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    return k;
}

// A push of the left stick past this hides the pointer as a D-pad press
// does (a quarter: a stick at rest stays within it).
constexpr int kStickMoves = kPadAxisMax / 4;

class SdlBackend final : public Backend {
public:
    // SDL's video must be ready (see Video).
    SdlBackend(std::vector<ScriptAction> actions, bool scripted, const EndSignals* endSignals, const std::string& title)
        : endSignals_(endSignals), source_(std::move(actions), scripted) {
        barHeight_ = sdlmenu::barHeight();
        // Hidden until the first picture, so that it never shows at a
        // wrong size or without its menu.
        window_.reset(SDL_CreateWindow(title.c_str(), ClientX, ClientY - barHeight_, pictureW_, pictureH_ + barHeight_,
                                       SDL_WINDOW_HIDDEN));
        if (!window_) {
            failure_ = std::string("cannot make the window: ") + SDL_GetError();
            return;
        }
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
        if (!renderer_) {
            failure_ = std::string("cannot draw in the window: ") + SDL_GetError();
            return;
        }
        menuReady_ = bar_.init(window_.get(), renderer_.get());
        SDL_RendererInfo info{};
        retainsFrames_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.name != nullptr &&
                         std::string_view(info.name) == "software";
        SDL_DisplayMode mode{};
        if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &mode) == 0 &&
            mode.refresh_rate > 0)
            frameMs_ = static_cast<std::uint32_t>((1000 + mode.refresh_rate - 1) / mode.refresh_rate);
        SDL_StartTextInput();
        startTicks_ = SDL_GetTicks();
    }

    const sdlmenu::Menu& menuBar() const { return bar_; }

    ~SdlBackend() override {
        if (audio_ != 0) {
            SDL_CloseAudioDevice(audio_);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        if (menuReady_) bar_.shutdown();
        cursor_.reset();
        texture_.reset();
        renderer_.reset();
        window_.reset();
    }

    bool ready() const { return window_ && renderer_; }
    const std::string& failure() const { return failure_; }

    bool headless() const override { return false; }
    std::uint32_t ticks() override { return SDL_GetTicks() - startTicks_; }
    void sleep(std::uint32_t ms) override {
        showNewest();
        SDL_Delay(ms);
    }

    std::optional<Message> takeMessage() override { return take(1); }
    std::optional<Message> waitMessage(std::uint32_t maxWaitMs) override { return take(maxWaitMs); }

    // takeMessage, waiting up to `maxWaitMs` (at least 1 ms) when idle.
    std::optional<Message> take(std::uint32_t maxWaitMs) {
        pumpEvents();
        correctForFrame();
        pollPrograms();
        if (shown_ && menuReady_ && bar_.busy() && SDL_GetTicks() - lastMenuFrame_ >= MenuFrameMs) {
            buildMenuFrame();
            renderFrame();
        }
        // The notice goes when its time is up.
        if (notice_.expire(SDL_GetTicks()) && shown_) renderFrame();
        auto m = source_.take(ticks());
        if (std::string w = source_.takeWarning(); !w.empty()) std::cerr << w << '\n';
        // A screenshot writes what the window shows.
        if (!pending_.empty() && (frameDue() || (m && m->kind == MessageKind::Screenshot))) showNewest();
        // An idle poll waits a little for the host instead of spinning; an
        // engine that drew since its last poll is busy and is not held up.
        const bool busy = std::exchange(presentedSincePoll_, false);
        if (!m && !busy) SDL_WaitEventTimeout(nullptr, static_cast<int>(idleWait(maxWaitMs)));
        return m;
    }
    // How long an idle poll may wait for the host: not past a timer tick,
    // the end of a scripted wait, a frame or a menu frame that is due, and
    // only 1 ms while a program the engine waits for runs (its messages do
    // not wake SDL).
    std::uint32_t idleWait(std::uint32_t maxWaitMs) {
        std::uint32_t wait = maxWaitMs;
        if (waited_) wait = 1;
        if (auto due = source_.msUntilDue(ticks())) wait = std::min(wait, *due);
        const std::uint32_t now = SDL_GetTicks();
        if (!pending_.empty()) wait = std::min(wait, msLeft(lastFrame_, frameMs_, now));
        if (shown_ && menuReady_ && bar_.busy()) wait = std::min(wait, msLeft(lastMenuFrame_, MenuFrameMs, now));
        wait = std::min(wait, notice_.msLeft(now));
        // SDL takes an int; the engine never asks for more than a sleep slice.
        return std::clamp<std::uint32_t>(wait, 1, INT32_MAX);
    }
    static std::uint32_t msLeft(std::uint32_t since, std::uint32_t period, std::uint32_t now) {
        const std::uint32_t passed = now - since;
        return passed >= period ? 0 : period - passed;
    }
    std::uint32_t randomSeed() override { return source_.takeSeed().value_or(ticks()); }
    void postMessage(Message m) override { source_.post(std::move(m)); }
    void waitingForPlayer(PlayerWait kind) override {
        showNewest();
        source_.waitingForPlayer(kind != PlayerWait::Interruptible);
    }
    void startTimer(int id, std::uint32_t periodMs) override { source_.startTimer(id, periodMs, ticks()); }
    void stopTimer(int id) override { source_.stopTimer(id); }

    // Only what changed is kept and, at most once a display refresh, shown;
    // the newest picture is always shown before the engine sleeps or waits.
    void present(const PictureView& picture) override {
        PictureArea changed;
        if (!presented_.update(picture, changed)) return;
        showChanged(changed);
    }
    void presentChanged(const PictureView& picture, const PictureArea& area) override {
        PictureArea changed;
        if (!presented_.updateArea(picture, area, changed)) return;
        showChanged(changed);
    }
    void showChanged(const PictureArea& changed) {
        presentedSincePoll_ = true;
        pending_ = pending_.unite(changed);
        if (!shown_) {
            SDL_ShowWindow(window_.get());
            shown_ = true;
            shownAt_ = SDL_GetTicks();
            if (menuReady_) buildMenuFrame();
            renderFrame();
            return;
        }
        if (frameDue()) showNewest();
    }
    PictureView presented() const override { return presented_.view(); }
    void repaint() override {
        if (shown_) renderFrame();
    }

    void setModalWork(std::function<void()> work) override { modalWork_ = std::move(work); }

    BoxAnswer messageBox(std::string_view title, std::string_view text, BoxKind kind, BoxButtons buttons) override {
        if (source_.scripted()) return printedBox(title, text, buttons, source_.takeAnswer());
        if (auto answer = boxInWindow(title, text, buttons)) return *answer;
        std::string utf8Title = cp932ToUtf8(title);
        std::string utf8Text = cp932ToUtf8(text);
        const SDL_MessageBoxButtonData ok[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"}};
        const SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "はい"},
                                                  {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "いいえ"}};
        SDL_MessageBoxData data{};
        data.flags = kind == BoxKind::Error   ? Uint32{SDL_MESSAGEBOX_ERROR}
                     : kind == BoxKind::Plain ? Uint32{0}
                                              : Uint32{SDL_MESSAGEBOX_INFORMATION};
        data.window = shown_ ? window_.get() : nullptr;
        data.title = utf8Title.c_str();
        data.message = utf8Text.c_str();
        data.numbuttons = buttons == BoxButtons::Ok ? 1 : 2;
        data.buttons = buttons == BoxButtons::Ok ? ok : yesNo;
        int hit = -1;
        // Only when the window cannot draw its own box (the modal work then
        // waits for it: SDL's box has no frames of ours). A box that cannot be
        // shown at all still says its text somewhere, and a question then
        // gets the answer a scripted run would give.
        if (SDL_ShowMessageBox(&data, &hit) != 0) return printedBox(title, text, buttons, std::nullopt);
        if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
        return hit == 0 ? BoxAnswer::No : BoxAnswer::Yes;
    }

    // The box drawn inside the window, like the other dialogs: it needs no
    // fonts from the X server (whose boxes show Japanese as empty squares,
    // or cannot open at all where the server has no core fonts) and stays
    // with the window in full screen. Enter is the first button; Escape or
    // the close box is いいえ, or OK for a box with one button.
    std::optional<BoxAnswer> boxInWindow(std::string_view title, std::string_view text, BoxButtons buttons) {
        sdldialog::DialogView v;
        v.caption = title.empty() ? " " : cp932ToUtf8(title);
        v.prompt = cp932ToUtf8(text);
        v.hasEntry = false;
        v.fitToText = true;
        if (buttons == BoxButtons::Ok) {
            v.button = "OK";
        } else {
            v.button = "はい";
            v.cancelButton = "いいえ";
        }
        const Modal outcome = runModal(v, true);
        if (outcome == Modal::Unavailable) return std::nullopt;
        if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
        return outcome == Modal::Done ? BoxAnswer::Yes : BoxAnswer::No;
    }

    void setTitle(std::string_view cp932Title) override {
        SDL_SetWindowTitle(window_.get(), cp932ToUtf8(cp932Title).c_str());
    }

    int colorDepth() override {
        SDL_DisplayMode mode{};
        int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
        if (SDL_GetCurrentDisplayMode(display, &mode) != 0) return 32;
        return static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    }

    void setClientSize(int width, int height) override {
        if (width <= 0 || height <= 0) return;
        pictureW_ = width;
        pictureH_ = height;
        if (!fullScreen_) placeWindowed();
        if (shown_) renderFrame();
    }

    int setWindowScale(WindowScale scale, bool smooth) override {
        scaleRequest_ = scale;
        smooth_ = smooth;
        if (!fullScreen_)
            placeWindowed();
        else
            scale_ = windowedPlace().scale;
        if (shown_) renderFrame();
        return scale_;
    }

    bool enterFullScreen(int width, int height) override {
        if (width <= 0 || height <= 0) return false;
        SDL_Rect desk{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &desk) != 0) return false;
        pictureW_ = width;
        pictureH_ = height;
        if (fullScreen_) return true;
        // A borderless window over the whole desktop; the display mode
        // stays as it is.
        SDL_SetWindowBordered(window_.get(), SDL_FALSE);
        SDL_SetWindowAlwaysOnTop(window_.get(), SDL_TRUE);
        SDL_SetWindowPosition(window_.get(), desk.x, desk.y);
        SDL_SetWindowSize(window_.get(), desk.w, desk.h);
        if (SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            // Without the desktop's help the borderless window is the full screen.
        }
        SDL_RaiseWindow(window_.get());
        fullScreen_ = true;
        if (shown_) renderFrame();
        return true;
    }

    bool leaveFullScreen() override {
        if (!fullScreen_) return true;
        SDL_SetWindowFullscreen(window_.get(), 0);
        SDL_SetWindowAlwaysOnTop(window_.get(), SDL_FALSE);
        SDL_SetWindowBordered(window_.get(), SDL_TRUE);
        fullScreen_ = false;
        placeWindowed();
        if (shown_) renderFrame();
        return true;
    }

    void setMenuBar(const MenuBar& menu) override {
        if (!menuReady_ || menu == menu_) return;
        menu_ = menu;
        bar_.setMenu(menu);
        if (shown_) {
            buildMenuFrame();
            renderFrame();
        }
    }

    void showNotice(std::string_view cp932Text) override {
        notice_.show(renderer_.get(), cp932Text, SDL_GetTicks());
        if (shown_) renderFrame();
    }

    void setFunctionKeysToGame(bool toGame) override {
        functionKeysToGame_ = toGame;
        source_.setFunctionKeysToGame(toGame);
    }

    void showModeMark(ModeMark mark) override {
        if (mark_ == mark) return;
        mark_ = mark;
        // A whole frame: the partial path would leave the old mark standing.
        if (shown_) renderFrame();
    }

    void showAuthorView(const AuthorView& view) override {
        if (author_ == view) return;
        author_ = view;
        bar_.addGlyphs(sdlauthor::textsOf(view));
        // A whole frame, as for the mode mark.
        if (shown_ && menuReady_) {
            buildMenuFrame();
            renderFrame();
        }
    }
    bool authorShown() const { return menuReady_ && (!author_.notice.empty() || !author_.panel.empty()); }

    void showMenuBar(bool shown) override {
        if (menuBarShown_ == shown) return;
        menuBarShown_ = shown;
        // Start in full screen asked for the bar: the keyboard enters it now.
        if (shown && std::exchange(tapWhenShown_, false)) bar_.tapMenuKey();
        if (shown_ && menuReady_) {
            buildMenuFrame();
            renderFrame();
        }
    }

    void setCursorImage(const CursorImage* image) override {
        if (!image) {
            SDL_SetCursor(SDL_GetDefaultCursor());
            cursor_.reset();
            return;
        }
        if (image->width <= 0 || image->height <= 0 ||
            image->rgba.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4)
            return;
        std::unique_ptr<SDL_Surface, SurfaceFree> pixels(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(image->rgba.data()), image->width, image->height, 32, image->width * 4,
            SDL_PIXELFORMAT_RGBA32));
        if (!pixels) return;
        std::unique_ptr<SDL_Cursor, CursorFree> made(SDL_CreateColorCursor(pixels.get(), image->hotX, image->hotY));
        if (!made) return;
        SDL_SetCursor(made.get());
        cursor_ = std::move(made);
    }

    bool isKeyHeld(Key key) override {
        if (source_.keyHeld(key)) return true;
        // The player's keys are the open menu's: the game waits meanwhile,
        // as behind a desktop's menu, instead of seeing the Escape or the
        // arrows that drive the menu as held keys of its own.
        if (bar_.active()) return false;
        SDL_Keymod mods = SDL_GetModState();
        switch (key) {
            case KeyCtrl: return (mods & KMOD_CTRL) != 0;
            case KeyAlt: return (mods & KMOD_ALT) != 0;
            case KeyShift: return (mods & KMOD_SHIFT) != 0;
            default: break;
        }
        int code = sdlKeycodeOf(key);
        if (code == 0) return false;
        SDL_Scancode scan = SDL_GetScancodeFromKey(code);
        int count = 0;
        const Uint8* state = SDL_GetKeyboardState(&count);
        // A key whose press went to the menu stays the menu's until it is
        // released: the Escape that closed a menu is no right-click.
        return scan > 0 && scan < count && state[scan] != 0 && pressOf(scan) != KeyPress::Menu;
    }

    bool isForeground() override { return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_INPUT_FOCUS) != 0; }

    LocalTime localTime() override { return localTimeNow(nullptr); }

    DialogResult inputDialog(const InputDialog& d) override {
        // A demo's script answers when it has an answer; otherwise the
        // player at the window does.
        std::uint32_t waited = 0;  // a real clock moves on by itself
        if (source_.nextIsPadPress()) return scriptedKeyboardDialog(source_, waited, d);
        if (source_.nextAnswersDialog()) return scriptedDialog(source_, waited);
        sdldialog::DialogView v;
        v.caption = cp932ToUtf8(d.caption);
        v.prompt = cp932ToUtf8(d.prompt);
        v.button = cp932ToUtf8(d.button);
        if (!d.reopen) entryUtf8_ = cp932ToUtf8(d.text);
        std::size_t n = std::min(entryUtf8_.size(), v.entry.size() - 1);
        std::copy_n(entryUtf8_.begin(), n, v.entry.begin());
        v.layout = sdldialog::layoutFor(d.width, d.height, d.editWidth, d.editHeight);
        // The keyboard on the screen, unless the desktop has its own: at
        // once when the pad was the last used, else at the pad's first press.
        if (SDL_HasScreenKeyboardSupport() == SDL_FALSE)
            v.keyboardKind = d.numeric         ? ScreenKeyboard::Kind::Digits
                             : d.fullWidthOnly ? ScreenKeyboard::Kind::FullWidth
                                               : ScreenKeyboard::Kind::Text;
        if (v.keyboardKind && padLastUsed_) showKeyboard(v);
        auto outcome = runModal(v, d.cancellable);
        entryUtf8_ = v.entry.data();
        if (outcome == Modal::Unavailable) return {DialogResult::Kind::Abandoned, {}};
        if (outcome == Modal::Cancelled) return {DialogResult::Kind::Cancel, {}};
        if (auto cp932 = utf8ToCp932(entryUtf8_)) return {DialogResult::Kind::Ok, *cp932};
        return {DialogResult::Kind::Unencodable, {}};
    }

    std::optional<std::array<int, 3>> volumeDialog(
        const VolumeDialog& d, const std::function<void(const std::array<int, 3>&)>& moved) override {
        if (source_.nextAnswersDialog()) {
            std::uint32_t waited = 0;  // a real clock moves on by itself
            return scriptedVolumes(source_, waited, d.volumes);
        }
        sdldialog::DialogView v;
        v.caption = cp932ToUtf8(d.caption);
        v.hasEntry = false;
        v.hasSliders = true;
        for (std::size_t i = 0; i < 3; ++i) v.sliderLabels[i] = cp932ToUtf8(d.labels[i]);
        v.sliders = d.volumes;
        v.lastSliderDisabled = d.lastDisabled;
        v.button = "OK";
        v.layout = sdldialog::volumeLayout(d.lastDisabled);
        // Without a dialog to draw, nothing changes.
        if (runModal(v, true, [&] { moved(v.sliders); }) == Modal::Unavailable) return d.volumes;
        return v.sliders;
    }

    DialogResult choiceDialog(const ChoiceDialog& d) override {
        if (source_.nextAnswersDialog()) {
            std::uint32_t waited = 0;
            return scriptedDialog(source_, waited);
        }
        sdldialog::DialogView v;
        v.caption = cp932ToUtf8(d.caption);
        v.hasEntry = false;
        for (const std::string& c : d.choices) v.choices.push_back(cp932ToUtf8(c));
        v.choice = d.selected;
        v.button = "OK";
        v.cancelButton = "キャンセル";
        v.layout = sdldialog::choiceLayout();
        const Modal outcome = runModal(v, true);
        if (outcome != Modal::Done || v.choices.empty()) return {DialogResult::Kind::Cancel, {}};
        return {DialogResult::Kind::Ok, d.choices[static_cast<std::size_t>(std::clamp(v.choice, 0, static_cast<int>(d.choices.size()) - 1))]};
    }

    void notice(std::string_view text, std::string_view button) override {
        if (source_.scripted()) return;
        sdldialog::DialogView v;
        v.prompt = cp932ToUtf8(text);
        v.button = cp932ToUtf8(button);
        v.caption = " ";
        v.hasEntry = false;
        v.layout = sdldialog::layoutFor(0, 0, 0, 0);
        if (runModal(v, true) == Modal::Unavailable) printedBox(button, text, BoxButtons::Ok, std::nullopt);
    }

    void speak(std::string_view cp932Text) override { speaker_.say(cp932ToUtf8(cp932Text)); }
    void stopSpeaking() override { speaker_.cancel(); }

    void pointerPosition(int& x, int& y) override {
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        if (auto p = windowToClient(layout(), wx, wy)) {
            pointerX_ = p->x;
            pointerY_ = p->y;
        }
        x = pointerX_;
        y = pointerY_;
    }

    void warpPointer(int x, int y) override {
        WindowLayout l = layout();
        if (l.pictureWidth <= 0 || l.pictureHeight <= 0) return;
        // A window pixel that shows the client pixel, so that the pointer
        // read back there is at (x, y) also between whole scales.
        const ClientPoint to = clientToWindow(l, x, y);
        const int wx = to.x;
        const int wy = to.y;
        // The right stick moves a pointer the player sees.
        showPointer(true);
        SDL_WarpMouseInWindow(window_.get(), wx, wy);
        warpedX_ = wx;
        warpedY_ = wy;
        pointerX_ = x;
        pointerY_ = y;
        postAtPointer(MessageKind::MouseMove);
    }

    void minimizeWindow() override {
        // Out of full screen first: the desktop is left as it was while the
        // game is away; a restore (a Size message) brings full screen back.
        if (fullScreen_) leaveFullScreen();
        SDL_MinimizeWindow(window_.get());
    }

    bool openAudio() override {
        if (audio_ != 0) return true;
        if (audioTried_) return false;
        audioTried_ = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        // 1024 frames (23 ms) a device period: short against the engine's
        // lead, long enough for a loaded desktop.
        want.samples = 1024;
        // The game's caption, as the window shows it now.
        if (const char* caption = SDL_GetWindowTitle(window_.get()); caption && *caption)
            SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, caption);
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (audio_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(audio_, 0);
        return true;
    }
    void queueAudio(const std::int16_t* samples, std::size_t frames) override {
        // 4 bytes a frame: two 16-bit samples.
        if (audio_ != 0) SDL_QueueAudio(audio_, samples, static_cast<Uint32>(frames * 4));
    }
    std::size_t queuedAudioFrames() override { return audio_ == 0 ? 0 : SDL_GetQueuedAudioSize(audio_) / 4; }

    void openWithDesktop(std::string_view target) override {
        auto child = std::make_unique<ChildProgram>();
        if (child->start({"xdg-open", std::string(target)}, false)) detached_.push_back(std::move(child));
    }

    bool startProgram(const std::vector<std::string>& argv, bool wait) override {
        auto child = std::make_unique<ChildProgram>();
        if (!child->start(argv, wait)) return false;
        if (wait)
            waited_ = std::move(child);
        else
            detached_.push_back(std::move(child));
        return true;
    }

    bool programRunning() override {
        if (!waited_) return false;
        const bool alive = waited_->running();
        // What it said before it ended still counts.
        if (postProgramMessages()) return true;
        if (!alive) waited_.reset();
        return alive;
    }

private:
    SDL_AudioDeviceID audio_ = 0;  // 0: no device (yet)
    bool audioTried_ = false;
    Speaker speaker_;
    const EndSignals* endSignals_ = nullptr;
    std::function<void()> modalWork_;
    enum class Modal { Done, Cancelled, Unavailable };

    // Runs the dialog's own frames until its button (or Enter), or, when
    // it may be cancelled, Escape or the window's close box. The engine's
    // queue gets nothing meanwhile: the dialog is modal.
    // `eachFrame`, then the modal work, run after every frame the dialog draws.
    Modal runModal(sdldialog::DialogView& v, bool cancellable, const std::function<void()>& eachFrame = {}) {
        if (!menuReady_) return Modal::Unavailable;
        if (!shown_) {
            SDL_ShowWindow(window_.get());
            shown_ = true;
            shownAt_ = SDL_GetTicks();
        }
        std::string texts = v.caption + v.prompt + v.button + v.cancelButton;
        for (const std::string& t : v.sliderLabels) texts += t;
        for (const std::string& t : v.choices) texts += t;
        bar_.addGlyphs(texts);
        Modal outcome = Modal::Done;
        for (;;) {
            bool cancel = false;
            SDL_Event polled;
            std::deque<SDL_Event> events;
            while (SDL_PollEvent(&polled) != 0) {
                // A pad's buttons drive the dialog as the keys they stand for.
                if (!sdlpad::PadSet::isPadEvent(polled)) {
                    events.push_back(polled);
                    continue;
                }
                for (const sdlpad::PadChange& c : pads_.take(polled))
                    if (!keyboardTakes(v, c, cancellable, cancel) && !slidersTake(v, c) &&
                        c.kind != sdlpad::PadChange::Kind::Axis &&
                        keyOfPadButton(c.index) != 0)
                        events.push_back(keyEventOf(keyOfPadButton(c.index), c.kind == sdlpad::PadChange::Kind::Down,
                                                    SDL_GetWindowID(window_.get())));
            }
            for (const SDL_Event& ev : events) {
                if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                    cancel = cancellable;
                    continue;
                }
                if ((ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) && ev.key.keysym.sym == SDLK_ESCAPE) {
                    // Never to the edit box: there Escape would undo the entry.
                    if (ev.type == SDL_KEYDOWN && ev.key.repeat == 0) cancel = cancellable;
                    continue;
                }
                if (v.fitToText && ev.type == SDL_KEYDOWN && ev.key.repeat == 0 &&
                    (ev.key.keysym.sym == SDLK_RETURN || ev.key.keysym.sym == SDLK_KP_ENTER)) {
                    v.ok = true;  // a box has no edit line to take Enter
                    continue;
                }
                // A key of the real keyboard takes the entry back from the pad.
                if ((ev.type == SDL_KEYDOWN || ev.type == SDL_TEXTINPUT) && v.entryByPad && !synthetic(ev)) {
                    v.entryByPad = false;
                    v.focusEntry = true;
                }
                if (ev.type == SDL_TEXTEDITING) {
                    v.composition = ev.edit.text;
                    continue;
                }
                if (ev.type == SDL_TEXTINPUT) v.composition.clear();
                bar_.feedDialogEvent(ev);
            }
            // A request to end from outside: the engine takes it once the
            // dialog has given way, whether the player could cancel it or not.
            if (cancel || (endSignals_ && endSignals_->requested() != 0)) {
                outcome = Modal::Cancelled;
                break;
            }
            dialogFrame(v, false);
            if (eachFrame) eachFrame();
            if (modalWork_) modalWork_();
            if (v.ok) break;
            if (v.cancelled) {
                outcome = Modal::Cancelled;
                break;
            }
            SDL_Rect ime{v.entryScreenX, v.entryScreenY, v.entryScreenW, v.entryScreenH};
            SDL_SetTextInputRect(&ime);
            SDL_Delay(DialogFrameMs);
        }
        // A button the game had down and the dialog saw go up is up for the
        // game too.
        for (int b = 0; b < kPadButtonCount; ++b)
            if (padPressTo_[static_cast<std::size_t>(b)] == KeyPress::Game && !pads_.held(b)) {
                padPressTo_[static_cast<std::size_t>(b)] = KeyPress::None;
                postAtPointer(MessageKind::PadUp, b);
            }
        // One frame that closes the dialog, then the window as it was.
        dialogFrame(v, true);
        buildMenuFrame();
        renderFrame();
        awaitAnswerKeysUp();
        return outcome;
    }

    // A box answered from the keyboard closes as the key goes down, and the
    // key is still down for a moment after: the game, which reads keys as
    // they are held, must not take it as well (Escape held at a click wait
    // is the right-click action and hid the text window; Enter a click).
    // So the dialog returns once the keys that answer it are up again, or
    // after a second for a key held on.
    void awaitAnswerKeysUp() {
        static constexpr std::array<SDL_Scancode, 4> kAnswerKeys = {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_RETURN,
                                                                    SDL_SCANCODE_KP_ENTER, SDL_SCANCODE_SPACE};
        constexpr Uint32 kLongestWaitMs = 1000;
        const Uint32 start = SDL_GetTicks();
        for (;;) {
            SDL_PumpEvents();
            const Uint8* held = SDL_GetKeyboardState(nullptr);
            bool any = false;
            for (SDL_Scancode key : kAnswerKeys) any = any || held[key] != 0;
            if (!any || SDL_GetTicks() - start >= kLongestWaitMs) return;
            if (modalWork_) modalWork_();
            SDL_Delay(DialogFrameMs);
        }
    }

    void showKeyboard(sdldialog::DialogView& v) {
        if (v.keyboard || !v.keyboardKind) return;
        v.keyboard.emplace(*v.keyboardKind);
        v.layout = sdldialog::withKeyboard(v.layout);
        v.entryByPad = true;
        bar_.addGlyphs(v.keyboard->everyCaption());
    }

    // A pad button in a dialog with the keyboard on the screen (true: it
    // was the keyboard's). Back cancels where the dialog may be cancelled.
    bool keyboardTakes(sdldialog::DialogView& v, const sdlpad::PadChange& c, bool cancellable, bool& cancel) {
        if (!v.keyboardKind || c.kind == sdlpad::PadChange::Kind::Axis) return false;
        if (c.kind == sdlpad::PadChange::Kind::Up) return v.keyboard.has_value();
        const auto b = static_cast<PadButton>(c.index);
        if (!v.keyboard) {
            // The first press only brings the keyboard up.
            showKeyboard(v);
            return true;
        }
        if (b == PadButton::Back) {
            cancel = cancellable;
            return true;
        }
        v.entryByPad = true;
        std::string entry = v.entry.data();
        if (v.keyboard->padButton(b, entry)) v.ok = true;
        const std::size_t n = std::min(entry.size(), v.entry.size() - 1);
        std::copy_n(entry.begin(), n, v.entry.begin());
        v.entry[n] = '\0';
        return true;
    }

    // A pad button in the volume dialog (true: it was the sliders'): left
    // and right choose a slider, up and down move it by 5 (a twentieth of
    // its way), A is OK; B is Escape as elsewhere.
    static bool slidersTake(sdldialog::DialogView& v, const sdlpad::PadChange& c) {
        if (!v.hasSliders || c.kind == sdlpad::PadChange::Kind::Axis) return false;
        const auto b = static_cast<PadButton>(c.index);
        if (b == PadButton::A) {
            if (c.kind == sdlpad::PadChange::Kind::Down) v.ok = true;
            return true;
        }
        if (b != PadButton::DpadLeft && b != PadButton::DpadRight && b != PadButton::DpadUp && b != PadButton::DpadDown)
            return false;
        if (c.kind == sdlpad::PadChange::Kind::Up) return true;
        const int count = v.lastSliderDisabled ? 2 : 3;
        constexpr int kStep = 5;
        if (v.sliderFocus < 0) {
            v.sliderFocus = 0;
        } else if (b == PadButton::DpadLeft || b == PadButton::DpadRight) {
            v.sliderFocus = (v.sliderFocus + (b == PadButton::DpadRight ? 1 : count - 1)) % count;
        } else {
            int& volume = v.sliders[static_cast<std::size_t>(v.sliderFocus)];
            volume = std::clamp(volume + (b == PadButton::DpadUp ? kStep : -kStep), 0, 100);
        }
        return true;
    }

    void dialogFrame(sdldialog::DialogView& v, bool closing) {
        bar_.addGlyphs(std::string(v.entry.data()) + v.composition);
        WindowLayout l = layout();
        std::vector<int> chosen;  // the bar cannot be used under a modal dialog
        bar_.buildFrame(menuShown(), chosen, [&] {
            v.closing = closing;
            sdldialog::draw(v, l.windowWidth, l.windowHeight);
        });
        dialogDrawn_ = !closing;
        renderFrame();
    }

    bool postProgramMessages() {
        bool any = false;
        for (int id : waited_->takeMessages()) {
            post(MessageKind::User, 0, 0, id);
            any = true;
        }
        return any;
    }

    void pollPrograms() {
        if (waited_) postProgramMessages();
        std::erase_if(detached_, [](const std::unique_ptr<ChildProgram>& c) { return !c->running(); });
    }

    WindowLayout layout() const {
        WindowLayout l;
        l.barHeight = barHeight_;
        l.fullScreen = fullScreen_;
        l.pictureWidth = pictureW_;
        l.pictureHeight = pictureH_;
        l.scale = scale_;
        l.fill = scaleRequest_ == WindowScale::Fill;
        if (SDL_GetRendererOutputSize(renderer_.get(), &l.windowWidth, &l.windowHeight) != 0)
            SDL_GetWindowSize(window_.get(), &l.windowWidth, &l.windowHeight);
        return l;
    }

    bool menuShown() const { return menuReady_ && menuBarShown_; }

    // The pointer belongs to the menu over the shown bar and while a menu
    // is open.
    bool menuTakesPointer(int windowY) const {
        return menuReady_ && (bar_.active() || (menuShown() && windowY < barHeight_));
    }

    // The window at the scale asked for, on the desktop area of its display.
    ScaledWindow windowedPlace() const {
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
        SDL_Rect usable{};
        DesktopArea desktop;
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0) desktop = {usable.x, usable.y, usable.w, usable.h};
        FrameBorders frame;
        if (SDL_GetWindowBordersSize(window_.get(), &frame.top, &frame.left, &frame.bottom, &frame.right) != 0)
            frame = {};
        return scaledWindow(scaleRequest_, pictureW_, pictureH_, barHeight_, desktop, frame, ClientX, ClientY - barHeight_);
    }
    // A window manager tells the frame it puts round the window only once
    // the window is on the desktop: the first placement, made without it, is
    // corrected once when it comes.
    // Without a window manager no frame ever comes: the placement stands.
    void correctForFrame() {
        if (!shown_ || fullScreen_ || frameSettled_) return;
        FrameBorders frame;
        const bool known =
            SDL_GetWindowBordersSize(window_.get(), &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
            (frame.top != 0 || frame.left != 0 || frame.bottom != 0 || frame.right != 0);
        if (!known && SDL_GetTicks() - shownAt_ < FrameWaitMs) return;
        frameSettled_ = true;
        if (known) {
            placeWindowed();
            renderFrame();
        }
        sayLimit();
    }
    // The scale asked for that does not fit, said once the placement stands
    // (the first one, made without the frame, may not be the last).
    void sayLimit() {
        if (!limitToSay_) return;
        limitToSay_ = false;
        std::cerr << "velkora: " << noticedLimit_.first << "x does not fit the desktop; the window is at "
                  << noticedLimit_.second << "x\n";
    }
    // Only real changes: SDL waits for the desktop to confirm each one, up
    // to a tenth of a second, and a change to the same value is never
    // confirmed.
    void placeWindowed() {
        const ScaledWindow target = windowedPlace();
        scale_ = target.scale;
        // Said once for each scale that does not fit, not at every placement.
        const int asked = askedScale(scaleRequest_);
        if (asked > target.scale && noticedLimit_ != std::pair{asked, target.scale}) {
            noticedLimit_ = {asked, target.scale};
            limitToSay_ = true;
        }
        if (frameSettled_) sayLimit();
        int w = 0, h = 0, x = 0, y = 0;
        SDL_GetWindowSize(window_.get(), &w, &h);
        SDL_GetWindowPosition(window_.get(), &x, &y);
        if (w != target.width || h != target.height) SDL_SetWindowSize(window_.get(), target.width, target.height);
        if (x != target.x || y != target.y) SDL_SetWindowPosition(window_.get(), target.x, target.y);
    }

    // The whole scale the picture is shown at; 0 between whole scales.
    int wholeScaleOf(const WindowRect& r) const {
        if (textureW_ <= 0 || textureH_ <= 0 || r.width % textureW_ != 0) return 0;
        const int k = r.width / textureW_;
        return k > 0 && r.height == k * textureH_ ? k : 0;
    }
    // Whole pixels unless the player asked for smooth scaling, also between
    // whole scales (full screen, a window that fills): some picture pixels
    // are then a window pixel wider than others, but each stays one colour.
    void chooseFilter(const WindowRect& /*picture: every scale takes the player's choice*/) {
        const SDL_ScaleMode mode = smooth_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
        if (mode != textureMode_ && SDL_SetTextureScaleMode(texture_.get(), mode) == 0) textureMode_ = mode;
    }

    bool frameDue() const { return SDL_GetTicks() - lastFrame_ >= frameMs_; }

    // The changed part of the picture into the texture. The picture is
    // bottom-up blue-green-red; the texture top-down 32-bit.
    bool uploadPending() {
        const PictureView picture = presented_.view();
        if (picture.bits == nullptr) return false;
        if (!texture_ || textureW_ != picture.width || textureH_ != picture.height) {
            // Without an alpha channel: the software renderer then copies
            // the texture instead of blending it, pixel by pixel, at full
            // opacity.
            texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                             picture.width, picture.height));
            if (!texture_) return false;
            SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeLinear);
            textureMode_ = SDL_ScaleModeLinear;
            textureW_ = picture.width;
            textureH_ = picture.height;
            pending_ = {0, 0, picture.width, picture.height};
        }
        const int x0 = std::clamp(pending_.x, 0, picture.width);
        const int y0 = std::clamp(pending_.y, 0, picture.height);
        const int x1 = std::clamp(pending_.x + pending_.width, x0, picture.width);
        const int y1 = std::clamp(pending_.y + pending_.height, y0, picture.height);
        pending_ = {};
        if (x1 == x0 || y1 == y0) return true;
        const SDL_Rect area{x0, y0, x1 - x0, y1 - y0};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_.get(), &area, &pixels, &pitch) != 0) return false;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src =
                picture.bits + static_cast<std::ptrdiff_t>(picture.height - 1 - y) * picture.stride + x0 * 3;
            auto* dst =
                reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y - y0) * pitch);
            bgrToXrgb(src, dst, area.w);
        }
        SDL_UnlockTexture(texture_.get());
        return true;
    }

    // The newest picture into the window: only its changed part when the
    // window keeps its pixels between frames and shows the picture in whole
    // pixels (a smoothed part would blend with its neighbours differently
    // from the whole), the menu bar left as it is; otherwise a whole frame.
    void showNewest() {
        if (!shown_ || pending_.empty()) return;
        const PictureArea changed = pending_;
        const WindowRect r = pictureRect(layout());
        const PictureView picture = presented_.view();
        const int k = texture_ ? wholeScaleOf(r) : 0;
        if (!retainsFrames_ || dialogDrawn_ || (menuShown() && bar_.active()) || mark_ != ModeMark::None ||
            authorShown() || notice_.shown() || !texture_ ||
            picture.width != textureW_ || picture.height != textureH_ || k == 0 || (k > 1 && smooth_)) {
            renderFrame();
            return;
        }
        if (!uploadPending()) return;
        chooseFilter(r);
        const SDL_Rect src{changed.x, changed.y, changed.width, changed.height};
        SDL_Rect dst{r.x + changed.x * k, r.y + changed.y * k, changed.width * k, changed.height * k};
        SDL_RenderCopy(renderer_.get(), texture_.get(), &src, &dst);
        // The software renderer draws into the window's own pixels: only the
        // changed rectangle goes to the display.
        SDL_RenderFlush(renderer_.get());
        if (SDL_UpdateWindowSurfaceRects(window_.get(), &dst, 1) != 0) SDL_RenderPresent(renderer_.get());
        lastFrame_ = SDL_GetTicks();
    }

    void renderFrame() {
        if (!pending_.empty() || !texture_) uploadPending();
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer_.get());
        if (texture_) {
            WindowRect r = pictureRect(layout());
            chooseFilter(r);
            SDL_Rect dst{r.x, r.y, r.width, r.height};
            SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
            drawModeMark(r);
            notice_.draw(renderer_.get(), r, textureW_);
        }
        if (menuShown() || dialogDrawn_ || authorShown()) bar_.draw();
        SDL_RenderPresent(renderer_.get());
        lastFrame_ = SDL_GetTicks();
    }

    // The mode mark in the picture's top right corner: one white triangle
    // ("play") for auto mode, two ("fast forward") for skip, on a dark
    // translucent square. 20 picture pixels a side with a 6-pixel margin:
    // readable at 1x, small beside a 640-pixel picture; it grows with the
    // picture's scale.
    void drawModeMark(const WindowRect& picture) {
        if (mark_ == ModeMark::None || textureW_ <= 0) return;
        const float unit = static_cast<float>(picture.width) / static_cast<float>(textureW_);
        constexpr float kSide = 20.0f;
        constexpr float kMargin = 6.0f;
        const float left = static_cast<float>(picture.x + picture.width) - (kSide + kMargin) * unit;
        const float top = static_cast<float>(picture.y) + kMargin * unit;
        const SDL_FRect square{left, top, kSide * unit, kSide * unit};
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
        // Half-transparent black: the picture shows through, the triangles
        // stand out on any picture.
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 128);
        SDL_RenderFillRectF(renderer_.get(), &square);
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
        const int count = mark_ == ModeMark::Skip ? 2 : 1;
        // Each triangle 6 units wide and 10 high, centred in the square.
        const float width = 6.0f * unit;
        const float height = 10.0f * unit;
        float x = left + (kSide * unit - width * static_cast<float>(count)) / 2;
        const float y = top + (kSide * unit - height) / 2;
        std::array<SDL_Vertex, 6> v{};
        for (int i = 0; i < count; ++i, x += width) {
            const SDL_FPoint points[3] = {{x, y}, {x, y + height}, {x + width, y + height / 2}};
            for (int k = 0; k < 3; ++k) {
                SDL_Vertex& vertex = v[static_cast<std::size_t>(3 * i + k)];
                vertex.position = points[k];
                vertex.color = SDL_Color{255, 255, 255, 255};
            }
        }
        SDL_RenderGeometry(renderer_.get(), nullptr, v.data(), 3 * count, nullptr, 0);
    }

    void buildMenuFrame() {
        std::vector<int> chosen;
        if (authorShown()) {
            const WindowRect r = pictureRect(layout());
            bar_.buildFrame(menuShown(), chosen, [&] { sdlauthor::draw(author_, r.x, r.y, r.width, r.height); });
        } else {
            bar_.buildFrame(menuShown(), chosen);
        }
        lastMenuFrame_ = SDL_GetTicks();
        for (int id : chosen) post(MessageKind::Command, 0, 0, id);
    }

    void post(MessageKind kind, int x, int y, int value = 0) {
        Message m;
        m.kind = kind;
        m.x = x;
        m.y = y;
        m.value = value;
        source_.post(std::move(m));
    }
    void postAtPointer(MessageKind kind, int value = 0) { post(kind, pointerX_, pointerY_, value); }

    // The display is asked for new events at most once a clock tick (1 ms):
    // a busy engine looks at its messages many times a millisecond (fifteen
    // times for a line of text printed at once), and every look at the
    // display's connection that finds nothing still costs a read of it.
    // What SDL has queued already (a wait for events queues them) is taken
    // at every look.
    void pumpEvents() {
        if (const Uint32 now = SDL_GetTicks(); now != pumpedAt_) {
            pumpedAt_ = now;
            SDL_PumpEvents();
        }
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(e);
    }

    void translate(const SDL_Event& e) {
        switch (e.type) {
            case SDL_WINDOWEVENT: translateWindowEvent(e); break;
            case SDL_MOUSEMOTION: {
                // The mouse takes over from the pad; the move a warp made is
                // not the mouse's.
                if (e.motion.x != warpedX_ || e.motion.y != warpedY_) showPointer(true);
                warpedX_ = warpedY_ = -1;
                bar_.feedEvent(e);
                pointerWindowY_ = e.motion.y;
                if (menuTakesPointer(e.motion.y)) break;
                if (auto p = windowToClient(layout(), e.motion.x, e.motion.y)) {
                    pointerX_ = p->x;
                    pointerY_ = p->y;
                    postAtPointer(MessageKind::MouseMove);
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: translateButton(e); break;
            case SDL_MOUSEWHEEL: {
                bar_.feedEvent(e);
                if (menuTakesPointer(pointerWindowY_)) break;
                int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                if (notches != 0) postAtPointer(MessageKind::Wheel, notches * 120);
                break;
            }
            case SDL_KEYDOWN: translateKeyDown(e); break;
            case SDL_KEYUP: translateKeyUp(e); break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
                for (const sdlpad::PadChange& c : pads_.take(e)) translatePad(c);
                break;
            case SDL_TEXTINPUT:
                // With Alt held these are system characters, and an open
                // menu takes the keyboard.
                if (bar_.active() || (SDL_GetModState() & KMOD_ALT) != 0) break;
                for (int code : charCodesOfText(e.text.text)) postAtPointer(MessageKind::Char, code);
                break;
            default: break;
        }
    }

    void translateWindowEvent(const SDL_Event& e) {
        if (e.window.windowID != SDL_GetWindowID(window_.get())) return;
        bar_.feedEvent(e);
        switch (e.window.event) {
            case SDL_WINDOWEVENT_EXPOSED:
                if (shown_) renderFrame();
                post(MessageKind::Paint, 0, 0);
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (shown_) renderFrame();
                break;
            case SDL_WINDOWEVENT_RESTORED: post(MessageKind::Size, 0, 0); break;
            case SDL_WINDOWEVENT_CLOSE: post(MessageKind::Close, 0, 0); break;
            default: break;
        }
    }

    void translateButton(const SDL_Event& e) {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (b < 0) {
            bar_.feedEvent(e);
            return;
        }
        altAlone_ = false;
        // A press the menu took keeps its release too.
        const bool toMenu = down ? menuTakesPointer(e.button.y) : buttonToMenu_[static_cast<std::size_t>(b)];
        if (down) buttonToMenu_[static_cast<std::size_t>(b)] = toMenu;
        bar_.feedEvent(e);
        if (toMenu) return;
        auto p = windowToClient(layout(), e.button.x, e.button.y);
        if (!p) return;
        pointerX_ = p->x;
        pointerY_ = p->y;
        static constexpr MessageKind kinds[2][2] = {{MessageKind::LButtonUp, MessageKind::LButtonDown},
                                                    {MessageKind::RButtonUp, MessageKind::RButtonDown}};
        postAtPointer(kinds[b][down ? 1 : 0]);
    }

    void translateKeyDown(const SDL_Event& e) {
        const Key key = keyFromSdl(e.key.keysym.sym);
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        const bool repeat = e.key.repeat != 0;
        if (key == KeyAlt) {
            // A system key: not a key message. Alone it opens the menu.
            if (!repeat) altAlone_ = true;
            return;
        }
        altAlone_ = false;
        if (key == KeyEnter && alt) {
            // The accelerator: a command, not a key.
            if (!repeat) post(MessageKind::Command, 0, 0, AltEnterCommand);
            return;
        }
        if (key == KeyF10) {
            if (!repeat) bar_.tapMenuKey();
            return;
        }
        if (bar_.active()) {
            pressOf(e.key.keysym.scancode) = KeyPress::Menu;
            bar_.feedEvent(e);
            return;
        }
        if (alt || key == KeyNone) return;
        padLastUsed_ = false;
        if (const std::optional<int> command =
                playerCommandOfKey(key, (e.key.keysym.mod & KMOD_SHIFT) != 0, functionKeysToGame_)) {
            // The player's own command: the game sees neither the key nor
            // its release.
            pressOf(e.key.keysym.scancode) = KeyPress::Menu;
            if (!repeat) post(MessageKind::Command, 0, 0, *command);
            return;
        }
        pressOf(e.key.keysym.scancode) = KeyPress::Game;
        postAtPointer(MessageKind::KeyDown, key);
        if (int c = controlCharOfKey(key)) postAtPointer(MessageKind::Char, c);
    }

    void translateKeyUp(const SDL_Event& e) {
        const Key key = keyFromSdl(e.key.keysym.sym);
        const KeyPress pressedTo = std::exchange(pressOf(e.key.keysym.scancode), KeyPress::None);
        const bool menuHadKeyboard = bar_.active();
        bar_.feedEvent(e);
        if (key == KeyAlt) {
            postAtPointer(MessageKind::SysKeyUp, KeyAlt);
            if (altAlone_) bar_.tapMenuKey();
            altAlone_ = false;
            return;
        }
        if (key == KeyF10 || key == KeyNone || (e.key.keysym.mod & KMOD_ALT) != 0) return;
        // A release goes where its press went: the Escape that closes an
        // open menu must not reach the game as it goes up (at a click wait
        // it would be the right-click action), and a key held in the game
        // does not stay held there because a menu opened meanwhile. A
        // release whose press nobody saw goes to the menu while it has the
        // keyboard.
        if (pressedTo == KeyPress::Menu || (pressedTo == KeyPress::None && menuHadKeyboard)) return;
        postAtPointer(MessageKind::KeyUp, key);
    }

    // A pad's change: in the menu bar while it has the keyboard (as the
    // keys it stands for; Start opens and leaves the bar as F10 does),
    // otherwise the engine's. A release goes where its press went.
    void translatePad(const sdlpad::PadChange& c) {
        using Kind = sdlpad::PadChange::Kind;
        if (c.kind == Kind::Axis) {
            const auto axis = static_cast<PadAxis>(c.index);
            if ((axis == PadAxis::LeftX || axis == PadAxis::LeftY) && std::abs(c.value) > kStickMoves) showPointer(false);
            if (!bar_.active()) post(MessageKind::PadAxis, c.value, 0, c.index);
            return;
        }
        const bool down = c.kind == Kind::Down;
        KeyPress& to = padPressTo_[static_cast<std::size_t>(c.index)];
        const KeyPress pressedTo = down ? KeyPress::None : std::exchange(to, KeyPress::None);
        const SDL_Keycode key = keyOfPadButton(c.index);
        if (static_cast<PadButton>(c.index) == PadButton::Start) {
            if (!down) return;
            if (menuReady_ && !menuBarShown_) {
                // Full screen hides the bar until the pointer goes up or Alt
                // is let go; the engine shows it for the Alt.
                tapWhenShown_ = true;
                postAtPointer(MessageKind::SysKeyUp, KeyAlt);
                return;
            }
            bar_.tapMenuKey();
            return;
        }
        if (down) {
            showPointer(false);
            padLastUsed_ = true;
            to = bar_.active() && key != 0 ? KeyPress::Menu : KeyPress::Game;
            if (to == KeyPress::Menu) {
                translate(keyEventOf(key, true, SDL_GetWindowID(window_.get())));
                return;
            }
        } else if (pressedTo == KeyPress::Menu) {
            translate(keyEventOf(key, false, SDL_GetWindowID(window_.get())));
            return;
        }
        postAtPointer(down ? MessageKind::PadDown : MessageKind::PadUp, c.index);
    }

    // The pointer hides while the pad moves the focus and shows again with
    // the mouse (or the right stick's warps, which show where it goes).
    void showPointer(bool shown) {
        if (shown == pointerShown_) return;
        pointerShown_ = shown;
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }

    // Where the press of the key with this scancode went (keys without a
    // scancode share one place).
    KeyPress& pressOf(SDL_Scancode scan) {
        if (scan <= SDL_SCANCODE_UNKNOWN || scan >= SDL_NUM_SCANCODES) return keyPressTo_[SDL_SCANCODE_UNKNOWN];
        return keyPressTo_[static_cast<std::size_t>(scan)];
    }

    MessageSource source_;
    std::string failure_;
    // What the window shows: the texture is made from it.
    PresentedPicture presented_;
    // What of it the window does not show yet.
    PictureArea pending_;
    bool presentedSincePoll_ = false;
    Uint32 pumpedAt_ = 0;  // SDL_GetTicks of the last look at the display
    // A display refresh; 60 Hz when the display does not say.
    std::uint32_t frameMs_ = 17;
    std::uint32_t lastFrame_ = 0;
    // The software renderer draws into the window's pixels, which stay
    // between frames: a frame may then change only a part of them.
    bool retainsFrames_ = false;
    MenuBar menu_;
    std::unique_ptr<SDL_Window, WindowClose> window_;
    std::unique_ptr<SDL_Renderer, RendererClose> renderer_;
    std::unique_ptr<SDL_Texture, TextureClose> texture_;
    std::unique_ptr<SDL_Cursor, CursorFree> cursor_;
    // After the renderer: the bar draws with it until it ends.
    sdlmenu::Menu bar_;
    int textureW_ = 0;
    int textureH_ = 0;
    SDL_ScaleMode textureMode_ = SDL_ScaleModeLinear;
    // The window's scale as asked for, and as it came out.
    WindowScale scaleRequest_ = WindowScale::One;
    // The limit last said for a scale that does not fit: asked, taken.
    std::pair<int, int> noticedLimit_{0, 0};
    bool limitToSay_ = false;
    // The frame is known, or no window manager told it in time.
    bool frameSettled_ = false;
    std::uint32_t shownAt_ = 0;
    int scale_ = 1;
    bool smooth_ = false;
    bool menuReady_ = false;
    int barHeight_ = 0;
    bool shown_ = false;
    bool fullScreen_ = false;
    bool menuBarShown_ = true;
    int pictureW_ = 640;
    int pictureH_ = 480;
    std::uint32_t startTicks_ = 0;
    std::uint32_t lastMenuFrame_ = 0;
    bool altAlone_ = false;
    std::array<bool, 2> buttonToMenu_{};
    std::array<KeyPress, SDL_NUM_SCANCODES> keyPressTo_{};  // by the key's scancode
    int pointerX_ = 0;
    int pointerY_ = 0;
    int pointerWindowY_ = 0;
    sdlpad::PadSet pads_;
    std::array<KeyPress, kPadButtonCount> padPressTo_{};
    bool pointerShown_ = true;
    bool padLastUsed_ = false;  // the pad's button came after the last key
    bool tapWhenShown_ = false;
    // Where the last warp put the pointer in the window, until its motion comes.
    int warpedX_ = -1;
    int warpedY_ = -1;
    bool dialogDrawn_ = false;
    ModeMark mark_ = ModeMark::None;
    AuthorView author_;
    Notice notice_;
    bool functionKeysToGame_ = false;
    std::string entryUtf8_;  // the dialog's entry, kept for a reopen after a refusal
    std::unique_ptr<ChildProgram> waited_;
    std::vector<std::unique_ptr<ChildProgram>> detached_;
};

}  // namespace

const sdlmenu::Menu* sdlmenu::menuOf(const Backend& backend) {
    const auto* window = dynamic_cast<const SdlBackend*>(&backend);
    return window != nullptr ? &window->menuBar() : nullptr;
}

bool displayAvailable(std::string& why) {
    why.clear();
    if (namedDisplay().empty()) return false;
    const Video& video = Video::get();
    why = video.why();
    return video.ready();
}

bool displayAvailable() {
    std::string why;
    return displayAvailable(why);
}

std::unique_ptr<Backend> createSdlBackend(const BackendOptions& options, std::string* why) {
    std::vector<ScriptAction> actions;
    if (options.inputScript) actions = loadInputScript(*options.inputScript);
    std::string reason;
    if (!displayAvailable(reason)) {
        if (why) *why = reason.empty() ? "no display is named (DISPLAY, WAYLAND_DISPLAY)" : reason;
        return nullptr;
    }
    auto backend = std::make_unique<SdlBackend>(std::move(actions), options.inputScript.has_value(), options.endSignals,
                                                options.title);
    if (!backend->ready()) {
        if (why) *why = backend->failure();
        return nullptr;
    }
    return backend;
}

}  // namespace velk::platform
