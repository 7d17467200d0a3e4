// SPDX-License-Identifier: MIT
// The headless machine: no window and no sound device, a virtual clock, and
// the player's actions from the input script. The same inputs give the same
// run, to the millisecond.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/desktop.h"
#include "platform/encoding.h"
#include "platform/message_source.h"
#include "platform/platform.h"
#include "platform/script_loader.h"

namespace velk::platform {
namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(std::vector<ScriptAction> actions)
        : keepPicture_(std::any_of(actions.begin(), actions.end(),
                                   [](const ScriptAction& a) { return a.kind == ScriptAction::Kind::Screenshot; })),
          source_(std::move(actions), true) {
        if (const char* depth = std::getenv("VELKORA_HEADLESS_DEPTH")) depth_ = std::atoi(depth);
    }

    bool headless() const override { return true; }
    std::uint32_t ticks() override { return clock_; }
    void sleep(std::uint32_t ms) override { clock_ += ms; }

    std::optional<Message> takeMessage() override {
        auto m = source_.take(clock_);
        if (std::string w = source_.takeWarning(); !w.empty()) std::cerr << w << '\n';
        // A recorded run's clock may have moved on further here (it follows
        // a window's real one).
        if (!m) clock_ = std::max(clock_ + 1, source_.takeClockJump().value_or(0));
        return m;
    }
    std::uint32_t randomSeed() override { return source_.takeSeed().value_or(0); }
    void postMessage(Message m) override { source_.post(std::move(m)); }
    void waitingForPlayer(PlayerWait kind) override { source_.waitingForPlayer(kind != PlayerWait::Interruptible); }
    void startTimer(int id, std::uint32_t periodMs) override { source_.startTimer(id, periodMs, clock_); }
    void stopTimer(int id) override { source_.stopTimer(id); }
    void setFunctionKeysToGame(bool toGame) override { source_.setFunctionKeysToGame(toGame); }
    // Only a screenshot reads the picture here, and a copy of every frame
    // makes a text-heavy run about a quarter slower.
    void present(const PictureView& picture) override {
        if (keepPicture_) presented_.copy(picture);
    }
    void presentChanged(const PictureView& picture, const PictureArea& changed) override {
        PictureArea taken;
        if (keepPicture_) presented_.updateArea(picture, changed, taken);
    }
    PictureView presented() const override { return presented_.view(); }
    // Nothing is shown, so nothing is lost.
    void repaint() override {}

    BoxAnswer messageBox(std::string_view title, std::string_view text, BoxKind, BoxButtons buttons) override {
        std::cerr << cp932ToUtf8(title) << '\n' << cp932ToUtf8(text) << '\n';
        // A scripted answer next closes any box, as in a window; an OK box
        // needs none.
        auto answer = source_.takeAnswer();
        if (buttons == BoxButtons::Ok) return BoxAnswer::Ok;
        return (!answer || *answer) ? BoxAnswer::Yes : BoxAnswer::No;
    }

    void setTitle(std::string_view) override {}
    int colorDepth() override { return depth_; }
    void setClientSize(int, int) override {}
    bool enterFullScreen(int, int) override { return true; }
    bool leaveFullScreen() override { return true; }
    void setMenuBar(const MenuBar&) override {}
    void showMenuBar(bool) override {}
    void setCursorImage(const CursorImage*) override {}
    bool isKeyHeld(Key key) override { return source_.keyHeld(key); }
    bool isForeground() override { return true; }

    // VELKORA_FIXED_TIME (YYYY-MM-DDTHH:MM:SS) fixes the date and time a
    // test sees.
    LocalTime localTime() override { return localTimeNow(std::getenv("VELKORA_FIXED_TIME")); }

    DialogResult inputDialog(const InputDialog& d) override {
        if (source_.nextIsPadPress()) return scriptedKeyboardDialog(source_, clock_, d);
        return scriptedDialog(source_, clock_);
    }
    void notice(std::string_view, std::string_view) override {}
    std::optional<std::array<int, 3>> volumeDialog(const VolumeDialog& d,
                                                   const std::function<void(const std::array<int, 3>&)>&) override {
        return scriptedVolumes(source_, clock_, d.volumes);
    }
    DialogResult choiceDialog(const ChoiceDialog&) override { return scriptedDialog(source_, clock_); }

    void pointerPosition(int& x, int& y) override {
        x = source_.pointerX();
        y = source_.pointerY();
    }
    void warpPointer(int x, int y) override { source_.movePointer(x, y); }
    void minimizeWindow() override {}

    // No device: the engine's clock pulls the mixer and the sound goes
    // nowhere (or to --audio-out).
    bool openAudio() override { return false; }
    void queueAudio(const std::int16_t*, std::size_t) override {}
    std::size_t queuedAudioFrames() override { return 0; }

    void openWithDesktop(std::string_view) override {}
    bool startProgram(const std::vector<std::string>&, bool) override { return true; }
    // Nothing was started: the input script's `message` actions answer, and
    // running out of them ends the run.
    bool programRunning() override { return true; }

private:
    bool keepPicture_;
    MessageSource source_;
    PresentedPicture presented_;
    std::uint32_t clock_ = 0;
    int depth_ = 32;
};

}  // namespace

std::unique_ptr<Backend> createHeadlessBackend(const BackendOptions& options) {
    std::vector<ScriptAction> actions;
    if (options.inputScript) actions = loadInputScript(*options.inputScript);
    return std::make_unique<HeadlessBackend>(std::move(actions));
}

}  // namespace velk::platform
