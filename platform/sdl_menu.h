// SPDX-License-Identifier: MIT
#pragma once
// The window's menu bar, drawn with Dear ImGui over the SDL renderer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

struct SDL_Window;
struct SDL_Renderer;
typedef union SDL_Event SDL_Event;

namespace velk::platform::sdlmenu {

// Where an item was drawn in the last frame (window pixels).
struct ItemBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Height of the bar in pixels.
int barHeight();

struct MenuState;

// One window's menu bar (and the dialogs drawn in its frames), with a Dear
// ImGui context of its own that each call makes current.
class Menu {
public:
    Menu();
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Creates the menu's context and loads its Japanese font; false when
    // the renderer cannot draw it.
    bool init(SDL_Window* window, SDL_Renderer* renderer);
    // Ends what init made (also done by the destructor).
    void shutdown();

    // Takes a new menu; the next frame shows it.
    void setMenu(const MenuBar& menu);

    // Mouse events always go to the menu (it tracks the pointer); key
    // events only while it has the keyboard, and key releases always (so no
    // key stays held in it).
    void feedEvent(const SDL_Event& event);

    // Alt tapped alone, or F10: the keyboard enters (or leaves) the bar.
    void tapMenuKey();

    // True while a menu is open or the keyboard is in the bar: the player's
    // input belongs to the menu then, not to the engine.
    bool active() const;

    // True while the menu still needs frames (a key tap in progress, an
    // item being chosen).
    bool busy() const;

    // Builds one frame of the bar (`shown` false: no bar at all); the
    // commands chosen in it are appended to `chosen`. `overlay`, when given,
    // draws more windows (a modal dialog) in the same frame.
    void buildFrame(bool shown, std::vector<int>& chosen, const std::function<void()>& overlay = {});

    // Text that the next frames draw besides the captions (UTF-8): its
    // glyphs join the font.
    void addGlyphs(const std::string& utf8);

    // An event for a modal dialog's frame: every kind reaches it (key
    // presses one a frame, as for the bar).
    void feedDialogEvent(const SDL_Event& event);

    // Draws the last frame built.
    void draw();

    // Where the item with this command id was drawn in the last frame;
    // nothing when it was not shown.
    std::vector<std::pair<int, ItemBox>> lastItemBoxes() const;
    // Where the top-level pop-ups' captions were drawn, in menu order.
    std::vector<ItemBox> lastBarBoxes() const;

private:
    std::unique_ptr<MenuState> state_;
};

// The menu of a window that createSdlBackend made; nothing for any other
// backend.
const Menu* menuOf(const Backend& backend);

}  // namespace velk::platform::sdlmenu
