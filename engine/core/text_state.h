// SPDX-License-Identifier: MIT
#pragma once
// The text module's state: the text window and its layer, the waits, the
// choices, the buttons, the text log and the words said. Plain data; the module's code writes it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/glyph_cache.h"
#include "engine/core/graphics_state.h"
#include "picture/surface.h"
#include "platform/fonts.h"

namespace velk::text {

using graphics::Rect;


inline constexpr int kMaxLinks = 256;

struct LinkArea {
    int number = 0;
    int x = 0;
    int y = 0;
    int endX = 0;
};

// erasetextwindow: whether a picture command takes the text window off the
// screen first: never, always, or always but for the standing pictures'.
inline constexpr int kEraseNever = 0;
inline constexpr int kEraseWindow = 1;
inline constexpr int kEraseButForStanding = 2;

// The window as every run starts it: geometry, font size, speed, colours,
// modes and the page. The run reset puts the screen size in x2, y2 and the
// current face in faceInUse.
struct TextWindowPerRun {
    int originX = 8;
    int originY = 16;
    int columns = 23;
    int rows = 16;
    int glyphWidth = 26;
    int glyphHeight = 26;
    int pitchX = 26;
    int pitchY = 28;
    // 20 ms per character: 50 characters a second, the menu's normal speed.
    // -1: the speed chosen in the menu.
    int speed = 20;
    int bold = 1;
    int shadow = 1;
    int x1 = 0;
    int y1 = 0;
    int x2 = 640;
    int y2 = 480;
    std::int32_t windowColor = 0x999999;  // -1: the window image is drawn
    picture::Surface windowImage;
    int column = 0;
    int row = 0;
    std::array<std::uint8_t, 3> textColor{255, 255, 255};  // R, G, B
    std::string faceInUse;  // the page's face; a new page takes currentFace
    bool shown = false;
    bool inComposition = false;
    int textMode = 1;
    int eraseMode = kEraseWindow;  // erasetextwindow, as the scenario gave it
    int charactersInLine = 0;
    int linkCount = 0;
    bool linkOpen = false;
};

// The whole window; what lies outside TextWindowPerRun is set by the define
// block and the menu and outlives runs.
struct TextWindow : TextWindowPerRun {
    std::string currentFace;
    std::string defaultFace;
    bool windowBehind = false;
    std::string clickstr;
    int clickstrMargin = 0;
    bool linePage = false;
    std::array<LinkArea, kMaxLinks> links{};  // the first linkCount are in use
    std::array<std::uint8_t, 3> linkColor{255, 255, 64};
    // defaultspeed, ms per character: slow, normal, fast; twice and half the
    // normal 20 ms.
    std::array<int, 3> menuSpeeds{40, 20, 10};
};

// The text layer (TextState::layer) holds the text colour of every text
// pixel times its coverage (24-bit, screen size); the coverage map the
// coverage itself, one byte per pixel, rows bottom-up.
struct CoverageMap {
    int width = 0;
    int height = 0;
    picture::PixelBytes bytes;
    // The rows that may hold text, in the layer as here (none: bottom < top);
    // kept with the coverage, as a copy of both must keep it too. A page
    // clear then clears only these rows, and a composition looks only at them.
    int inkTop = 0;
    int inkBottom = -1;
    std::uint8_t& at(int x, int y) {
        return bytes[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
};

// Glyphs are drawn at three times their size and filtered down 1-2-1.
struct GlyphSurface {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // top row first
};

// The two waits inside text: "@" waits for a click, "\" for a click that
// turns the page.
enum class TextWait : std::uint8_t { Click = 0, Page = 1 };
// Where a wait's cursor is in WaitsPerBoot::cursors.
constexpr std::size_t cursorIndex(TextWait kind) { return static_cast<std::size_t>(kind); }

// The cursor a click wait shows: none (the click command), or the cursor of
// a text wait.
enum class CursorKind : std::uint8_t { None, Click, Page };

// The wait the right-click menu interrupts, for going back to it.
enum class InterruptedWait : std::uint8_t { Click, Page, Selection };

struct ClickCursor {
    picture::Surface image;
    std::string tag;
    bool absolute = false;
    int offsetX = 0;
    int offsetY = 0;
};

enum class TrapState : std::uint8_t { Armed, Stopped, FiredWhileStopped };

// What every run starts again from.
struct WaitsPerRun {
    CursorKind cursorKind = CursorKind::None;
    bool rightClickAllowed = true;  // rmode
    bool inTextGosub = false;
    std::string clickTrapLabel;
    std::string timerTrapLabel;
    bool timerTrapActive = false;  // the last trap command was timertrap
    // flags that end waits from outside
    bool jumped = false;
    bool loaded = false;
};

// What every boot cycle starts again from. The cursors are loaded by every
// run reset; a picture already holding the tag is only rewound.
struct WaitsPerBoot : WaitsPerRun {
    std::array<ClickCursor, 2> cursors;  // by cursorIndex
    int cursorX = 0;
    int cursorY = 0;
    bool absoluteCursors = false;  // the last cursor command was abssetcursor
    InterruptedWait interruptedKind = InterruptedWait::Click;
    bool autoModeOffered = false;  // automode, mode_ext
    int autoClickDelay = 0;        // ms; 0: autoclick off
    std::string clickSound;
    std::string pageSound;
    // textgosub
    std::string textGosubLabel;
    TextWait textGosubKind = TextWait::Click;
    bool textGosubAtLineEnd = false;
    // traps
    bool clickTrapRightClick = false;
    bool clickTrapSkip = false;
    TrapState clickTrapState = TrapState::Armed;
    std::uint32_t timerTrapDeadline = 0;
    TrapState timerTrapState = TrapState::Armed;
    std::uint32_t timerBase = 0;
};

struct WaitState : WaitsPerBoot {
    // The player's auto-mode delay, kept while the program runs. 1000 ms: a
    // second to read the line before auto mode goes on. < 0: that many ms per
    // character of the line.
    std::int32_t autoModeDelay = 1000;
};

// One bit per byte of the scenario; present after kidokuskip.
struct KidokuMap {
    bool present = false;
    std::vector<std::uint8_t> bits;
};

inline constexpr int kMaxChoices = 50;

struct ChoiceList {
    std::array<std::string, kMaxChoices> texts;
    std::array<std::string, kMaxChoices> labels;
    int count = 0;
    std::array<std::string, kMaxChoices> customTexts;
    int customCount = 0;
};

struct MenuWindow {
    int glyphWidth = 26;
    int glyphHeight = 26;
    int pitchX = 26;
    int pitchY = 28;
    int bold = 0;
    int shadow = 0;
    std::uint32_t tint = 0x999999;
};

// The sounds a selection in text mode plays (selectvoice's order).
enum class SelectVoice : std::uint8_t { Open, Move, Decide };
inline constexpr std::size_t kSelectVoices = 3;
// The sounds of menu mode, the right-click menu and its slot menus
// (menuselectvoice's order).
enum class MenuVoice : std::uint8_t { Open, Cancel, Move, Decide, Refused, Yes, No };
inline constexpr std::size_t kMenuVoices = 7;

struct ChoiceSettings {
    std::uint32_t textOn = 0xFFFFFF;
    std::uint32_t textOff = 0xAAAAAA;
    std::uint32_t menuOn = 0xFFFFFF;
    std::uint32_t menuOff = 0xAAAAAA;
    std::uint32_t menuThird = 0x555599;
    std::array<std::string, kSelectVoices> selectVoices;
    std::array<std::string, kMenuVoices> menuVoices;
    MenuWindow menuWindow;
    bool menuActive = false;          // the right-click menu runs
    bool menuBackgroundDrawn = false;

    const std::string& selectVoice(SelectVoice v) const { return selectVoices[static_cast<std::size_t>(v)]; }
    const std::string& menuVoice(MenuVoice v) const { return menuVoices[static_cast<std::size_t>(v)]; }
};

inline constexpr std::size_t kTextLogBytes = 10000;
inline constexpr std::size_t kTextLogRefill = 8500;  // a marker at or past this empties the log
inline constexpr std::uint8_t kPageMarker = 0x01;

struct TextLog {
    std::array<std::uint8_t, kTextLogBytes + 1> buffer{};
    std::size_t writePosition = 0;
    bool lastWasMarker = false;
    bool loggingOn = true;
};

// The viewer's look; every boot starts from these.
struct LookbackSettings {
    std::uint32_t color = 0xFFFF40;  // 0xRRGGBB
    // The page marks: up on, up off, down on, down off.
    std::array<picture::Surface, 4> marks;
    bool marksGiven = false;  // lookbackbutton in the define block
    // Sprite marks instead of the images: cell 0 off, cell 1 on.
    std::optional<int> upSprite;
    std::optional<int> downSprite;
    std::string pageSound;
    // While the viewer shows a page the text layer stays out of the
    // composition: the window shows only the viewer's page.
    bool viewerActive = false;
};

inline constexpr int kMaxButtons = 256;

enum class ButtonKind : std::uint8_t {
    Image,       // btn: a piece of the base image when highlighted
    Sprite,      // spbtn and its kin: the sprite's second cell
    Extended,    // exbtn: a sprite-switching program
    ChoiceText,  // cselbtn: a custom choice text
};

struct Button {
    std::int32_t number = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ButtonKind kind = ButtonKind::Image;
    int sourceX = 0;  // image buttons
    int sourceY = 0;
    int sprite = 0;       // sprite and extended buttons
    std::string program;  // extended buttons
    int choice = 0;       // choice-text buttons
};

// What btndef puts back.
struct ButtonSettings {
    std::int32_t maskThreshold = -1;  // only numbers above it can be hit
    std::int32_t areaLine = 0;        // 0 none; n > 0: above y = n; n < 0: below y = -n
    std::int32_t timeoutMs = -1;      // -1 none
    bool timeoutWaitsVoice = false;   // btntime2
    std::string extendedDefault;      // exbtn_d
    bool downMode = false;            // btndown: pressing chooses
    std::optional<std::array<int, 2>> escapeTarget;
    bool spaceAsClick = false;
    bool transparentHit = false;
    bool reportPageUp = false;
    bool reportEnter = false;
    bool reportTab = false;
    bool reportFunction = false;
    bool reportCursor = false;
};

// Every boot starts from these; a restart of the scenario keeps them.
struct ButtonState {
    std::array<Button, kMaxButtons> list;
    int count = 0;
    ButtonSettings settings;
    bool useWheel = false;
    bool useEscSpace = false;
    bool keepTextWindow = false;  // btnnowindowerase
    std::int32_t lastWaitMs = 0;
};

// The words on their way; the setting itself is the player's
// (`PlayerInput::selfVoicing`).
struct SpeechState {
    std::string printed;    // cp932, drawn since the last words
    bool voiced = false;    // a voice of the game started since then
    bool speaking = false;  // words were said and not cut since
};

struct TextState {
    TextWindow window;
    picture::Surface layer;  // the text of the window, for recomposition
    CoverageMap coverage;    // the layer's coverage
    GlyphSurface glyph;      // the glyph being drawn, at three times its size
    GlyphCache glyphCache;   // glyphs drawn before, filtered to their size
    // The faces opened so far, by name. Like the glyph cache, not cleared by
    // the resets: what a name opens does not change while the game runs.
    platform::Fonts fonts;
    WaitState waits;
    KidokuMap kidoku;
    bool stretchInstant = false;  // a click during printing makes the rest up to the next wait instant
    ChoiceList choices;
    ChoiceSettings choiceSettings;
    // The tinted screen of a menu-mode list: a choice redrawn starts from it.
    picture::Surface menuBackdrop;
    TextLog log;
    LookbackSettings lookback;
    ButtonState buttons;
    SpeechState speech;
};

}  // namespace velk::text
