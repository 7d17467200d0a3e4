// SPDX-License-Identifier: MIT
#pragma once
// A backend that hands every call to another one: the base of a backend
// that watches or changes only a few of them (the recorder, tests').
#include <memory>
#include <utility>

#include "platform/platform.h"

namespace velk::platform {

// Passes each call it overrides straight to the backend it owns and returns that backend's result
// unchanged, keeping no state besides the pointer. A subclass overrides the calls it watches or
// changes and reaches the wrapped backend through inner(). Calls the wrapped backend makes on
// itself do not come back through the subclass. A virtual with a body in Backend that is not
// forwarded here would run that body and never reach the wrapped backend, so a method added to
// Backend needs its line here too.
class ForwardingBackend : public Backend {
public:
    // Takes sole ownership. The pointer must not be null, since the methods dereference it without
    // a check.
    explicit ForwardingBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}

    bool headless() const override { return inner_->headless(); }
    std::uint32_t ticks() override { return inner_->ticks(); }
    void sleep(std::uint32_t ms) override { inner_->sleep(ms); }
    std::optional<Message> takeMessage() override { return inner_->takeMessage(); }
    // Forwarded on its own and not built on takeMessage(): a subclass that has to see each message
    // must override both.
    std::optional<Message> waitMessage(std::uint32_t maxWaitMs) override {
        return inner_->waitMessage(maxWaitMs);
    }
    // The message is taken by value and moved on, so a subclass that wants to look at it must do
    // so before forwarding.
    void postMessage(Message m) override { inner_->postMessage(std::move(m)); }
    std::uint32_t randomSeed() override { return inner_->randomSeed(); }
    void waitingForPlayer(PlayerWait kind) override { inner_->waitingForPlayer(kind); }
    void startTimer(int id, std::uint32_t periodMs) override { inner_->startTimer(id, periodMs); }
    void stopTimer(int id) override { inner_->stopTimer(id); }
    void present(const PictureView& picture) override { inner_->present(picture); }
    // Goes to the wrapped backend's presentChanged(), never through present() of this object. A
    // subclass that watches pictures therefore overrides both, or it misses the partial updates.
    void presentChanged(const PictureView& picture, const PictureArea& changed) override {
        inner_->presentChanged(picture, changed);
    }
    PictureView presented() const override { return inner_->presented(); }
    void repaint() override { inner_->repaint(); }
    // The callable is handed over whole; no copy stays here, so a subclass that wants to wrap the
    // work must do it before passing it on.
    void setModalWork(std::function<void()> work) override { inner_->setModalWork(std::move(work)); }
    BoxAnswer messageBox(std::string_view title, std::string_view text, BoxKind kind,
                                   BoxButtons buttons) override {
        return inner_->messageBox(title, text, kind, buttons);
    }
    void setTitle(std::string_view cp932Title) override { inner_->setTitle(cp932Title); }
    int colorDepth() override { return inner_->colorDepth(); }
    void setClientSize(int width, int height) override { inner_->setClientSize(width, height); }
    int setWindowScale(WindowScale scale, bool smooth) override { return inner_->setWindowScale(scale, smooth); }
    void showModeMark(ModeMark mark) override { inner_->showModeMark(mark); }
    void showAuthorView(const AuthorView& view) override { inner_->showAuthorView(view); }
    void showNotice(std::string_view cp932Text) override { inner_->showNotice(cp932Text); }
    void setFunctionKeysToGame(bool toGame) override { inner_->setFunctionKeysToGame(toGame); }
    bool enterFullScreen(int width, int height) override { return inner_->enterFullScreen(width, height); }
    bool leaveFullScreen() override { return inner_->leaveFullScreen(); }
    void setMenuBar(const MenuBar& menu) override { inner_->setMenuBar(menu); }
    void showMenuBar(bool shown) override { inner_->showMenuBar(shown); }
    void setCursorImage(const CursorImage* image) override { inner_->setCursorImage(image); }
    bool isKeyHeld(Key key) override { return inner_->isKeyHeld(key); }
    bool isForeground() override { return inner_->isForeground(); }
    LocalTime localTime() override { return inner_->localTime(); }
    DialogResult inputDialog(const InputDialog& dialog) override { return inner_->inputDialog(dialog); }
    // `moved` is passed by reference, so the wrapped dialog calls the caller's own function while
    // it is open.
    std::optional<std::array<int, 3>> volumeDialog(
        const VolumeDialog& dialog, const std::function<void(const std::array<int, 3>&)>& moved) override {
        return inner_->volumeDialog(dialog, moved);
    }
    DialogResult choiceDialog(const ChoiceDialog& dialog) override {
        return inner_->choiceDialog(dialog);
    }
    void notice(std::string_view cp932Text, std::string_view cp932Button) override {
        inner_->notice(cp932Text, cp932Button);
    }
    void speak(std::string_view cp932Text) override { inner_->speak(cp932Text); }
    void stopSpeaking() override { inner_->stopSpeaking(); }
    void pointerPosition(int& x, int& y) override { inner_->pointerPosition(x, y); }
    void warpPointer(int x, int y) override { inner_->warpPointer(x, y); }
    void minimizeWindow() override { inner_->minimizeWindow(); }
    bool openAudio() override { return inner_->openAudio(); }
    void queueAudio(const std::int16_t* samples, std::size_t frames) override { inner_->queueAudio(samples, frames); }
    std::size_t queuedAudioFrames() override { return inner_->queuedAudioFrames(); }
    void openWithDesktop(std::string_view target) override { inner_->openWithDesktop(target); }
    bool startProgram(const std::vector<std::string>& argv, bool wait) override {
        return inner_->startProgram(argv, wait);
    }
    bool programRunning() override { return inner_->programRunning(); }

protected:
    // Gives a non-const backend from a const method, because constness of the unique_ptr does not
    // reach what it points to. The reference is good as long as this object lives.
    Backend& inner() const { return *inner_; }

private:
    std::unique_ptr<Backend> inner_;
};

}  // namespace velk::platform
