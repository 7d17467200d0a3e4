// SPDX-License-Identifier: MIT
#pragma once
// The window's short notice: a line of text on a dark band over the bottom
// left of the picture that goes by itself. Like the mode mark it is the
// window's own, never part of the picture the engine presents.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/sdl_input.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace velk::platform {

class Notice {
public:
    Notice();
    ~Notice();
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;

    // The text (cp932) from now (SDL's clock) for the notice's time.
    void show(SDL_Renderer* renderer, std::string_view cp932Text, std::uint32_t now);
    bool shown() const;
    // Gone once its time is up: true when it went now (a frame takes it off).
    bool expire(std::uint32_t now);
    // Milliseconds until it goes; none while nothing is shown.
    std::uint32_t msLeft(std::uint32_t now) const;
    // Over the picture's rectangle in the window; `pictureWidth` pixels of
    // the picture span it, so the notice grows with the window's scale.
    void draw(SDL_Renderer* renderer, const WindowRect& picture, int pictureWidth) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velk::platform
