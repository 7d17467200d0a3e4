// SPDX-License-Identifier: MIT
#pragma once
// A backend that hands every call to another one: the base of a test's
// backend that watches or changes only a few of them.
#include <memory>
#include <utility>

#include "platform/platform.h"

namespace velk::testing {

// Passes arguments on to the wrapped backend and returns its answers unchanged, keeping no state
// besides the pointer to it. A derived class overrides the calls it cares about and reaches the
// wrapped backend through this class's version of the method. Calls which the wrapped backend
// makes on itself stay inside it and do not come back to the derived overrides, so related methods
// often have to be overridden together.
class ForwardingBackend : public platform::Backend {
public:
    // Takes ownership of the wrapped backend, which must not be null, since the forwarding methods
    // use it without a test. A test that still needs to reach it has to keep its own raw pointer
    // before handing it over.
    explicit ForwardingBackend(std::unique_ptr<platform::Backend> inner) : inner_(std::move(inner)) {}

    bool headless() const override { return inner_->headless(); }
    // Time comes from the wrapped backend here as well as in sleep() and waitMessage(). A derived
    // class that replaces only this clock leaves the other two running on the inner one.
    std::uint32_t ticks() override { return inner_->ticks(); }
    void sleep(std::uint32_t ms) override { inner_->sleep(ms); }
    std::optional<platform::Message> takeMessage() override { return inner_->takeMessage(); }
    // Messages leave by two ways, this one and takeMessage(). Watching them all takes an override
    // of both.
    std::optional<platform::Message> waitMessage(std::uint32_t maxWaitMs) override {
        return inner_->waitMessage(maxWaitMs);
    }
    void postMessage(platform::Message m) override { inner_->postMessage(std::move(m)); }
    std::uint32_t randomSeed() override { return inner_->randomSeed(); }
    void waitingForPlayer(platform::PlayerWait kind) override { inner_->waitingForPlayer(kind); }
    void startTimer(int id, std::uint32_t periodMs) override { inner_->startTimer(id, periodMs); }
    void stopTimer(int id) override { inner_->stopTimer(id); }
    void present(const platform::PictureView& picture) override { inner_->present(picture); }
    // Goes to the inner presentChanged(), not through this object's present(), so an override of
    // present() alone misses pictures shown this way.
    void presentChanged(const platform::PictureView& picture, const platform::PictureArea& changed) override {
        inner_->presentChanged(picture, changed);
    }
    platform::PictureView presented() const override { return inner_->presented(); }
    void repaint() override { inner_->repaint(); }
    // The function is moved into the wrapped backend, so a derived class that wants to keep or
    // wrap it must do so before forwarding.
    void setModalWork(std::function<void()> work) override { inner_->setModalWork(std::move(work)); }
    platform::BoxAnswer messageBox(std::string_view title, std::string_view text, platform::BoxKind kind,
                                   platform::BoxButtons buttons) override {
        return inner_->messageBox(title, text, kind, buttons);
    }
    void setTitle(std::string_view cp932Title) override { inner_->setTitle(cp932Title); }
    int colorDepth() override { return inner_->colorDepth(); }
    void setClientSize(int width, int height) override { inner_->setClientSize(width, height); }
    int setWindowScale(platform::WindowScale scale, bool smooth) override { return inner_->setWindowScale(scale, smooth); }
    void showModeMark(platform::ModeMark mark) override { inner_->showModeMark(mark); }
    void showAuthorView(const platform::AuthorView& view) override { inner_->showAuthorView(view); }
    bool enterFullScreen(int width, int height) override { return inner_->enterFullScreen(width, height); }
    bool leaveFullScreen() override { return inner_->leaveFullScreen(); }
    void setMenuBar(const platform::MenuBar& menu) override { inner_->setMenuBar(menu); }
    void showMenuBar(bool shown) override { inner_->showMenuBar(shown); }
    void setCursorImage(const platform::CursorImage* image) override { inner_->setCursorImage(image); }
    bool isKeyHeld(platform::Key key) override { return inner_->isKeyHeld(key); }
    bool isForeground() override { return inner_->isForeground(); }
    platform::LocalTime localTime() override { return inner_->localTime(); }
    platform::DialogResult inputDialog(const platform::InputDialog& dialog) override { return inner_->inputDialog(dialog); }
    // `moved` is handed through as it is, so the wrapped backend reports to the caller directly;
    // to see those reports, a derived class passes a function of its own that calls `moved`.
    std::optional<std::array<int, 3>> volumeDialog(
        const platform::VolumeDialog& dialog, const std::function<void(const std::array<int, 3>&)>& moved) override {
        return inner_->volumeDialog(dialog, moved);
    }
    platform::DialogResult choiceDialog(const platform::ChoiceDialog& dialog) override {
        return inner_->choiceDialog(dialog);
    }
    void notice(std::string_view cp932Text, std::string_view cp932Button) override {
        inner_->notice(cp932Text, cp932Button);
    }
    void speak(std::string_view cp932Text) override { inner_->speak(cp932Text); }
    void stopSpeaking() override { inner_->stopSpeaking(); }
    // The wrapped backend writes straight into the caller's variables, so an override that adjusts
    // the position does it after forwarding.
    void pointerPosition(int& x, int& y) override { inner_->pointerPosition(x, y); }
    void warpPointer(int x, int y) override { inner_->warpPointer(x, y); }
    void minimizeWindow() override { inner_->minimizeWindow(); }
    bool openAudio() override { return inner_->openAudio(); }
    void queueAudio(const std::int16_t* samples, std::size_t frames) override { inner_->queueAudio(samples, frames); }
    std::size_t queuedAudioFrames() override { return inner_->queuedAudioFrames(); }
    void openWithDesktop(std::string_view target) override { inner_->openWithDesktop(target); }
    // Paired with programRunning(): a derived class that only records the start, without
    // forwarding it, should answer that call itself too, as the inner backend has not been told of
    // the program.
    bool startProgram(const std::vector<std::string>& argv, bool wait) override {
        return inner_->startProgram(argv, wait);
    }
    bool programRunning() override { return inner_->programRunning(); }

private:
    // Private, so derived classes go through the forwarding methods; it is destroyed together with
    // this object.
    std::unique_ptr<platform::Backend> inner_;
};

}  // namespace velk::testing
