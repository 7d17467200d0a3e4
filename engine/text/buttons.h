#pragma once
// Buttons over the screen and the waits that answer with the number of the
// one clicked (or a negative code for other input), and the wait on the
// link areas of the text.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/script/dispatcher.h"

namespace velk {
struct Engine;
}

namespace velk::text {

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

// Results other than a button's number.
enum class ButtonCode : std::int32_t {
    None = 0,
    RightClick = -1,
    WheelAwayOrTimeout = -2,
    WheelTowards = -3,
    AreaLine = -4,
    TimeoutWithWheel = -5,
    Escape = -10,
    Space = -11,
    PageUp = -12,
    Enter = -19,
    Tab = -20,
    F1 = -21,  // down to F12 = -32
    Up = -40,
    Right = -41,
    Down = -42,
    Left = -43,
};

// The button wait; `textWait` keeps the text on the screen and lets auto
// mode and skipping end it, `choiceWait` leaves the page alone.
std::int32_t buttonWait(Engine& e, bool textWait, bool choiceWait);
// The wait on the link areas of the text: the link's number, 0 for a click
// on none, -1 for a right click.
std::int32_t linkWait(Engine& e);

void resetButtonsBoot(Engine& e);

std::span<const script::CommandEntry> buttonCommands();

}  // namespace velk::text
