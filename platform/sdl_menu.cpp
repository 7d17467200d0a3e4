// SPDX-License-Identifier: MIT
#include "platform/sdl_menu.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/encoding.h"
#include "platform/fonts.h"
#include "platform/mapped_file.h"
#include "platform/sdl_input.h"

namespace velk::platform::sdlmenu {

namespace {
// 14-pixel text in a bar of 20 rows: the engine shows the bar in full
// screen while the pointer is in the top 20 rows.
constexpr float FontPixels = 14.0f;
constexpr float FramePaddingY = 3.0f;
}  // namespace

struct Item {
    int id = 0;
    std::string label;  // UTF-8
    std::string shortcut;
    bool checked = false;
    bool separator = false;
    bool popup = false;
    std::vector<Item> items;
};

// How a held key's press went to the menu: so that its release goes the
// same way.
enum class KeyForm : std::uint8_t { None, Own, Space };

// Everything a window's menu keeps between frames, with its own Dear ImGui
// context: two windows' menus never share a thing.
struct MenuState {
    ImGuiContext* context = nullptr;
    std::vector<Item> bar;
    std::string text;            // every caption, for the font's glyph set
    std::string atlasText;       // the glyph set the font atlas was built for
    std::vector<ImWchar> ranges; // must outlive the atlas build
    bool atlasBuilt = false;
    bool keyTap = false;         // Alt alone or F10 since the last frame
    bool fromKeyboard = false;   // the keyboard entered the bar (Alt, F10)
    int escapes = 0;             // Escapes for the menu, one a frame
    bool leaveKeyboardMode = false;
    bool active = false;
    bool pointerOverBar = false;
    int framesWanted = 0;
    std::vector<std::pair<int, ItemBox>> itemBoxes;
    std::vector<ItemBox> barBoxes;
    std::vector<ImGuiID> barIds;
    // Key changes for the menu, one a frame: it sees key states, not key
    // events, so a press and release between two frames would be lost.
    std::deque<SDL_Event> keys;
    std::string extraText;       // dialog texts, for the glyph set
    // The bar's font file, mapped once: an atlas build copies it from
    // memory instead of reading (and first clearing) megabytes anew.
    MappedFile fontFile;
    int fontIndex = 0;
    std::array<KeyForm, SDL_NUM_SCANCODES> downAs{};  // by the key's scancode
    SDL_Window* window = nullptr;  // the backend's, which outlives its menu
};

namespace {

// Makes the menu's context the one Dear ImGui draws with; false when the
// menu has none (not made, or shut down).
bool enter(MenuState& menu) {
    if (menu.context == nullptr) return false;
    ImGui::SetCurrentContext(menu.context);
    return true;
}

Item convert(const MenuItem& m, std::string& text) {
    Item it;
    MenuCaption caption = menuCaptionOf(m.caption);
    it.id = m.id;
    it.label = caption.label.empty() ? std::string(" ") : caption.label;
    it.shortcut = caption.shortcut;
    it.checked = m.checked;
    it.separator = m.separator;
    it.popup = m.isPopup();
    text += it.label;
    text += it.shortcut;
    for (const MenuItem& child : m.items) it.items.push_back(convert(child, text));
    return it;
}

// The atlas holds only the glyphs that the captions use: building it for
// the whole Japanese repertoire would cost the first frame far too much.
void rebuildAtlas(MenuState& menu) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(io.Fonts->GetGlyphRangesDefault());
    builder.AddText(menu.text.c_str());
    builder.AddText(menu.extraText.c_str());
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    menu.ranges.assign(built.begin(), built.end());
    ImFont* font = nullptr;
    if (menu.fontFile.empty()) {
        if (auto file = fontFileFor(sj("ＭＳ ゴシック"))) {
            menu.fontFile = MappedFile(file->path);
            menu.fontIndex = file->index;
        }
    }
    // The font's size is an int in the atlas's interface; a font file of
    // 2 GB or more is no font to show a menu with.
    if (!menu.fontFile.empty() && menu.fontFile.size() <= static_cast<std::size_t>(INT_MAX)) {
        ImFontConfig config;
        config.FontNo = menu.fontIndex;
        // The atlas reads the font where it lies: handed a font it does not
        // own, it would first copy the whole file (megabytes, all of them
        // touched) for the few glyphs of the captions. It only reads the
        // data, so the read-only mapping serves; once added, the font is
        // marked as not the atlas's, so that it never frees the mapping.
        config.FontDataOwnedByAtlas = true;
        font = io.Fonts->AddFontFromMemoryTTF(const_cast<void*>(menu.fontFile.data()),
                                              static_cast<int>(menu.fontFile.size()), FontPixels, &config,
                                              menu.ranges.data());
        if (font != nullptr) io.Fonts->ConfigData.back().FontDataOwnedByAtlas = false;
    }
    if (font == nullptr) {
        ImFontConfig config;
        config.SizePixels = FontPixels;
        io.Fonts->AddFontDefault(&config);
    }
    io.Fonts->Build();
    // The renderer makes the texture again at the next frame.
    ImGui_ImplSDLRenderer_DestroyFontsTexture();
    menu.atlasText = menu.text + menu.extraText;
    menu.atlasBuilt = true;
}

// Whether the atlas already holds every glyph of `text`: a new bar whose
// captions use no new character (the scenario's bar after the one shown at
// start, a check mark moved) needs no new atlas.
bool atlasCovers(const std::string& text) {
    ImGuiIO& io = ImGui::GetIO();
    if (io.Fonts->Fonts.empty()) return false;
    const ImFont* font = io.Fonts->Fonts[0];
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        unsigned int c = 0;
        const int used = ImTextCharFromUtf8(&c, p, end);
        if (used <= 0) break;
        p += used;
        if (c > IM_UNICODE_CODEPOINT_MAX || font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) return false;
    }
    return true;
}

ItemBox lastItemBox() {
    ImVec2 min = ImGui::GetItemRectMin();
    ImVec2 max = ImGui::GetItemRectMax();
    return {static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x - min.x),
            static_cast<int>(max.y - min.y)};
}

void drawItems(MenuState& menu, const std::vector<Item>& items, std::vector<int>& chosen, bool onBar) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        ImGui::PushID(static_cast<int>(i));
        if (it.separator) {
            ImGui::Separator();
        } else if (it.popup) {
            bool open = ImGui::BeginMenu(it.label.c_str());
            // Once open, the last item is the pop-up: the caption's place
            // is the one seen while it was closed.
            if (onBar && !open) {
                if (menu.barBoxes.size() <= i) menu.barBoxes.resize(i + 1);
                if (menu.barIds.size() <= i) menu.barIds.resize(i + 1);
                menu.barBoxes[i] = lastItemBox();
                menu.barIds[i] = ImGui::GetItemID();
            }
            if (open) {
                drawItems(menu, it.items, chosen, false);
                ImGui::EndMenu();
            }
        } else {
            if (ImGui::MenuItem(it.label.c_str(), it.shortcut.empty() ? nullptr : it.shortcut.c_str(), it.checked))
                chosen.push_back(it.id);
            menu.itemBoxes.emplace_back(it.id, lastItemBox());
        }
        ImGui::PopID();
    }
}

// Enter chooses a menu item as space does (the menu's own activation key).
SDL_Event asMenuKey(const SDL_Event& e) {
    SDL_Event translated = e;
    SDL_Keycode sym = e.key.keysym.sym;
    if (sym != SDLK_RETURN && sym != SDLK_KP_ENTER) return translated;
    translated.key.keysym.sym = SDLK_SPACE;
    translated.key.keysym.scancode = SDL_SCANCODE_SPACE;
    return translated;
}

// A key goes to the menu's queue; its release later goes up in the same
// form. Enter is space for the bar but itself for a dialog, and a dialog can
// open or close between the two: Enter that chose 終了 goes up while the
// question is shown. Released as Enter, the bar's space stayed held, and the
// next Enter into the bar did nothing.
// The form the key of `e` went down in; None for a key the menu never took
// (or a scancode outside the table).
KeyForm pressedAs(const MenuState& menu, const SDL_Event& e) {
    const SDL_Scancode scan = e.key.keysym.scancode;
    if (scan <= SDL_SCANCODE_UNKNOWN || scan >= SDL_NUM_SCANCODES) return KeyForm::None;
    return menu.downAs[static_cast<std::size_t>(scan)];
}

void queueKey(MenuState& menu, const SDL_Event& raw, const SDL_Event& queued) {
    const SDL_Scancode scan = raw.key.keysym.scancode;
    if (scan > SDL_SCANCODE_UNKNOWN && scan < SDL_NUM_SCANCODES)
        menu.downAs[static_cast<std::size_t>(scan)] = raw.type != SDL_KEYDOWN                 ? KeyForm::None
                                                      : queued.key.keysym.scancode == scan ? KeyForm::Own
                                                                                           : KeyForm::Space;
    menu.keys.push_back(queued);
}

// The release of `e` in the form its press was queued in; `fallback` when
// the press never reached the queue.
SDL_Event releaseForm(const MenuState& menu, const SDL_Event& e, const SDL_Event& fallback) {
    switch (pressedAs(menu, e)) {
        case KeyForm::Own: return e;
        case KeyForm::Space: return asMenuKey(e);
        case KeyForm::None: break;
    }
    return fallback;
}

// The pointer where the window's own events put it. The platform layer
// asks the desktop instead, and SDL refreshes that answer only on raw device
// events, which a virtual or nested display may never send: the pointer
// stayed where a click had been, and the caption under it stayed lit after
// its menu closed.
void pointerFromWindowEvents(const MenuState& menu) {
    ImGuiIO& io = ImGui::GetIO();
    if (SDL_GetMouseFocus() != menu.window) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        return;
    }
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

// The keyboard on the bar's caption `index`, its menu closed; false when
// the bar has not been laid out yet.
bool selectCaption(MenuState& menu, std::size_t index) {
    ImGuiContext& g = *GImGui;
    ImGuiWindow* barWindow = ImGui::FindWindowByName("##MainMenuBar");
    if (barWindow == nullptr || index >= menu.barIds.size() || index >= menu.barBoxes.size()) return false;
    ImGui::FocusWindow(barWindow);
    const ItemBox& b = menu.barBoxes[index];
    ImVec2 min(static_cast<float>(b.x) - barWindow->Pos.x, static_cast<float>(b.y) - barWindow->Pos.y);
    ImGui::SetNavID(menu.barIds[index], ImGuiNavLayer_Menu, 0,
                    ImRect(min, ImVec2(min.x + static_cast<float>(b.width), min.y + static_cast<float>(b.height))));
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    return true;
}

// Escape, as on the classic desktop: the innermost open menu closes and the
// keyboard goes to the item that opened it; the last menu of a bar entered
// with the keyboard leaves its caption selected, and Escape then leaves the
// bar. A menu opened with the mouse closes and lets the keyboard go. The
// pointer, until it moves, opens nothing by resting on an item.
void closeOneLevel(MenuState& menu) {
    ImGuiContext& g = *GImGui;
    const int open = g.OpenPopupStack.Size;
    if (open > 1) {
        const ImGuiID parent = g.OpenPopupStack[open - 1].PopupId;
        ImGui::ClosePopupToLevel(open - 1, true);
        if (g.NavWindow != nullptr) ImGui::SetNavID(parent, ImGuiNavLayer_Main, 0, ImRect());
        g.NavDisableHighlight = false;
        g.NavDisableMouseHover = true;
        return;
    }
    if (open == 1 && menu.fromKeyboard) {
        // A menu's id is its caption's.
        const ImGuiID caption = g.OpenPopupStack[0].PopupId;
        ImGui::ClosePopupToLevel(0, true);
        const auto at = std::find(menu.barIds.begin(), menu.barIds.end(), caption);
        if (at != menu.barIds.end() && selectCaption(menu, static_cast<std::size_t>(at - menu.barIds.begin()))) return;
    }
    if (g.OpenPopupStack.Size > 0) ImGui::ClosePopupToLevel(0, false);
    ImGui::FocusWindow(nullptr);
}

}  // namespace

Menu::Menu() : state_(std::make_unique<MenuState>()) {}

Menu::~Menu() { shutdown(); }

bool Menu::init(SDL_Window* window, SDL_Renderer* renderer) {
    MenuState& menu = *state_;
    IMGUI_CHECKVERSION();
    menu.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(menu.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
    ImGui::StyleColorsLight();
    // A dialog leaves the picture behind it as it is, as a desktop's modal
    // boxes do. The dimming would fade out over frames that a waiting game
    // never draws, and the picture would stay dark after the dialog closed.
    ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0, 0, 0, 0);
    ImGui::GetStyle().FramePadding.y = FramePaddingY;
    // Lines drawn from the atlas's line texture need bilinear sampling,
    // which the software renderer does not do: a separator came out as two
    // half lines a row apart. Lines as polygons draw right with any
    // renderer.
    ImGui::GetStyle().AntiAliasedLinesUseTex = false;
    bool platformReady = ImGui_ImplSDL2_InitForSDLRenderer(window);
    if (!platformReady || !ImGui_ImplSDLRenderer_Init(renderer)) {
        if (platformReady) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(menu.context);
        menu = MenuState{};
        ImGui::SetCurrentContext(nullptr);
        return false;
    }
    menu.window = window;
    menu.framesWanted = 1;
    return true;
}

void Menu::shutdown() {
    MenuState& menu = *state_;
    if (!enter(menu)) return;
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(menu.context);
    menu = MenuState{};
    // No context stays current that is gone.
    ImGui::SetCurrentContext(nullptr);
}

int barHeight() { return static_cast<int>(FontPixels + 2 * FramePaddingY); }

void Menu::setMenu(const MenuBar& bar) {
    MenuState& menu = *state_;
    menu.bar.clear();
    menu.text.clear();
    for (const MenuItem& m : bar) menu.bar.push_back(convert(m, menu.text));
    menu.framesWanted = std::max(menu.framesWanted, 2);
}

void Menu::feedEvent(const SDL_Event& e) {
    MenuState& menu = *state_;
    if (!enter(menu)) return;
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            // Frames only where the bar can change: hovering it, or an open menu.
            bool over = e.motion.y < barHeight();
            if (menu.active || over || menu.pointerOverBar) menu.framesWanted = std::max(menu.framesWanted, 2);
            menu.pointerOverBar = over;
            ImGui_ImplSDL2_ProcessEvent(&e);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            ImGui_ImplSDL2_ProcessEvent(&e);
            menu.framesWanted = std::max(menu.framesWanted, 3);
            break;
        case SDL_KEYDOWN:
            if (!menu.active) break;
            // Escape is the menu's own (closeOneLevel), not Dear ImGui's:
            // that closed every level at once, and a submenu closed under a
            // resting pointer opened again at the next frame.
            if (e.key.keysym.sym == SDLK_ESCAPE) {
                ++menu.escapes;
                menu.framesWanted = std::max(menu.framesWanted, 3);
                break;
            }
            queueKey(menu, e, asMenuKey(e));
            menu.framesWanted = std::max(menu.framesWanted, 3);
            break;
        case SDL_KEYUP: {
            const SDL_Event key = releaseForm(menu, e, asMenuKey(e));
            const SDL_Scancode scan = key.key.keysym.scancode;
            bool downInMenu = scan >= 0 && scan < IM_ARRAYSIZE(ImGui::GetIO().KeysDown) && ImGui::GetIO().KeysDown[scan];
            if (!menu.active && !downInMenu && pressedAs(menu, e) == KeyForm::None && menu.keys.empty()) break;
            queueKey(menu, e, key);
            menu.framesWanted = std::max(menu.framesWanted, 3);
            break;
        }
        case SDL_WINDOWEVENT:
            ImGui_ImplSDL2_ProcessEvent(&e);
            menu.framesWanted = std::max(menu.framesWanted, 1);
            break;
        default: break;
    }
}

void Menu::tapMenuKey() {
    MenuState& menu = *state_;
    if (menu.context == nullptr) return;
    menu.keyTap = true;
    menu.framesWanted = std::max(menu.framesWanted, 3);
}

bool Menu::active() const { return state_->active; }

bool Menu::busy() const {
    const MenuState& menu = *state_;
    return menu.framesWanted > 0 || menu.keyTap || !menu.keys.empty();
}

void Menu::addGlyphs(const std::string& utf8) {
    MenuState& menu = *state_;
    if (menu.context == nullptr) return;
    // Only characters not seen yet, so that the set does not grow with
    // every frame.
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t n = 1;
        auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0xF0) n = 4;
        else if (b >= 0xE0) n = 3;
        else if (b >= 0xC0) n = 2;
        std::string ch = utf8.substr(i, n);
        if (b >= 0x80 && menu.extraText.find(ch) == std::string::npos && menu.text.find(ch) == std::string::npos)
            menu.extraText += ch;
        i += n;
    }
}

void Menu::feedDialogEvent(const SDL_Event& e) {
    MenuState& menu = *state_;
    if (!enter(menu)) return;
    if (e.type == SDL_KEYDOWN) {
        queueKey(menu, e, e);
        return;
    }
    if (e.type == SDL_KEYUP) {
        queueKey(menu, e, releaseForm(menu, e, e));
        return;
    }
    ImGui_ImplSDL2_ProcessEvent(&e);
}

void Menu::buildFrame(bool shown, std::vector<int>& chosen, const std::function<void()>& overlay) {
    MenuState& menu = *state_;
    if (!enter(menu)) return;
    if (!menu.atlasBuilt || menu.atlasText != menu.text + menu.extraText) {
        if (menu.atlasBuilt && atlasCovers(menu.text + menu.extraText))
            menu.atlasText = menu.text + menu.extraText;
        else
            rebuildAtlas(menu);
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    pointerFromWindowEvents(menu);
    if (!menu.keys.empty()) {
        ImGui_ImplSDL2_ProcessEvent(&menu.keys.front());
        menu.keys.pop_front();
    }
    // Alt reaches the menu only as a tap (below), never as a modifier of
    // its own.
    ImGui::GetIO().KeyAlt = false;
    ImGui::NewFrame();
    ImGuiContext& g = *GImGui;
    if (menu.leaveKeyboardMode || (menu.keyTap && menu.active)) {
        if (g.OpenPopupStack.Size > 0) ImGui::ClosePopupToLevel(0, false);
        ImGui::FocusWindow(nullptr);
        menu.leaveKeyboardMode = false;
        menu.keyTap = false;
    }
    if (menu.keyTap) {
        // Into the bar with the keyboard: the first caption is selected, as
        // after Alt on the classic desktop.
        menu.keyTap = false;
        if (shown && selectCaption(menu, 0)) menu.fromKeyboard = true;
    }
    if (menu.escapes > 0) {
        --menu.escapes;
        if (shown) closeOneLevel(menu);
    }
    menu.itemBoxes.clear();
    if (shown && ImGui::BeginMainMenuBar()) {
        drawItems(menu, menu.bar, chosen, true);
        ImGui::EndMainMenuBar();
    }
    if (overlay) overlay();
    ImGui::Render();
    // A chosen command ends the menu mode, as it does with a mouse click.
    if (!chosen.empty()) menu.leaveKeyboardMode = true;
    menu.active = shown && (g.OpenPopupStack.Size > 0 || (g.NavWindow != nullptr && g.NavLayer == ImGuiNavLayer_Menu));
    if (!menu.active) {
        menu.fromKeyboard = false;
        menu.escapes = 0;
    }
    if (menu.framesWanted > 0) --menu.framesWanted;
    if (menu.active && menu.framesWanted == 0) menu.framesWanted = 1;
}

void Menu::draw() {
    MenuState& menu = *state_;
    if (!enter(menu)) return;
    if (ImDrawData* data = ImGui::GetDrawData()) ImGui_ImplSDLRenderer_RenderDrawData(data);
}

std::vector<std::pair<int, ItemBox>> Menu::lastItemBoxes() const { return state_->itemBoxes; }
std::vector<ItemBox> Menu::lastBarBoxes() const { return state_->barBoxes; }

}  // namespace velk::platform::sdlmenu
