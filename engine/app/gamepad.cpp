// SPDX-License-Identifier: MIT
// The pad's buttons as a console player expects them. Each does what a
// mouse button, the wheel or a menu command does, through the same paths,
// so that a game plays with the pad exactly as its author made it play
// with the mouse.
#include "engine/app/gamepad.h"

#include <array>
#include <vector>

#include "engine/app/window_proc.h"
#include "engine/core/engine.h"
#include "engine/core/menu_bar.h"
#include "engine/core/menu_resource.h"
#include "engine/core/player_input.h"
#include "platform/encoding.h"

namespace velk::shell {

namespace {

using platform::Message;
using platform::MessageKind;
using platform::PadButton;

enum class PadAction : std::uint8_t {
    LeftClick,     // confirm: a click where the focus (or the pointer) is
    RightClick,    // the right-click menu, or cancel in the menus
    WindowToggle,  // the text window away and back, where the game allows it
    LookBack,      // the wheel turned away: the text log
    SkipToChoice,  // the bar's 選択肢まで進む
    AutoMode,      // the bar's オートモード on, or off again
};

struct PadMapping {
    PadButton button;
    PadAction action;
};

// The D-pad and the left stick move the focus (engine/text/focus.h), the
// triggers skip while held (input::ctrlSkipHeld), the right stick moves the
// pointer and Start opens the menu bar in the window; the rest is here. A
// new action for a button is one more row.
constexpr std::array kPadMap{
    PadMapping{PadButton::A, PadAction::LeftClick},
    PadMapping{PadButton::B, PadAction::RightClick},
    PadMapping{PadButton::Back, PadAction::RightClick},
    PadMapping{PadButton::X, PadAction::WindowToggle},
    PadMapping{PadButton::Y, PadAction::LookBack},
    PadMapping{PadButton::LeftShoulder, PadAction::SkipToChoice},
    PadMapping{PadButton::RightShoulder, PadAction::AutoMode},
};

bool barHas(const std::vector<platform::MenuItem>& items, int id) {
    for (const platform::MenuItem& it : items)
        if ((it.isCommand() && it.id == id) || barHas(it.items, id)) return true;
    return false;
}

// The mouse message the pad's button stands for, at the pointer: the
// window procedure takes it as it takes the mouse's own.
void asMouse(Engine& e, MessageKind kind) {
    Message m;
    m.kind = kind;
    m.x = e.input.mouseX;
    m.y = e.input.mouseY;
    windowProcedure(e, m);
}

void act(Engine& e, PadAction action, bool down) {
    switch (action) {
        case PadAction::LeftClick: asMouse(e, down ? MessageKind::LButtonDown : MessageKind::LButtonUp); return;
        case PadAction::RightClick: asMouse(e, down ? MessageKind::RButtonDown : MessageKind::RButtonUp); return;
        default: break;
    }
    if (!down) return;
    switch (action) {
        case PadAction::WindowToggle: input::requestWindowToggle(e); break;
        case PadAction::LookBack: {
            Message m;
            m.kind = MessageKind::Wheel;
            m.x = e.input.mouseX;
            m.y = e.input.mouseY;
            m.value = 120;  // one notch away from the player
            windowProcedure(e, m);
            break;
        }
        case PadAction::SkipToChoice:
            if (barHas(e.shell.menuBar, resources::kMenuSkip)) postMenuCommand(e, resources::kMenuSkip);
            break;
        case PadAction::AutoMode:
            if (e.input.autoMode)
                input::stopSkipAndAuto(e);
            else if (barHas(e.shell.menuBar, resources::kMenuAutoMode))
                postMenuCommand(e, resources::kMenuAutoMode);
            break;
        case PadAction::LeftClick:
        case PadAction::RightClick: break;
    }
}

}  // namespace

void padMessage(Engine& e, const Message& m) {
    switch (m.kind) {
        case MessageKind::PadDown:
        case MessageKind::PadUp: {
            if (m.value < 0 || m.value >= platform::kPadButtonCount) return;
            const auto button = static_cast<PadButton>(m.value);
            const bool down = m.kind == MessageKind::PadDown;
            // A button already down (two pads pressing it) gives no second press.
            if (down == input::padHeld(e, button)) return;
            input::recordPadButton(e, button, down);
            for (const PadMapping& p : kPadMap)
                if (p.button == button) act(e, p.action, down);
            return;
        }
        case MessageKind::PadAxis:
            if (m.value < 0 || m.value >= platform::kPadAxisCount) return;
            input::recordPadAxis(e, static_cast<platform::PadAxis>(m.value), m.x);
            return;
        case MessageKind::Timer: {
            int x = 0, y = 0;
            if (input::stepPadPointer(e, x, y)) e.backend->warpPointer(x, y);
            return;
        }
        default: return;
    }
}

void showPadHelp(Engine& e) {
    e.backend->messageBox(platform::sj("ゲームパッドの操作"),
                          platform::sj("Ａ：決定（左クリック）\n"
                                       "Ｂ：右クリック（右クリックメニュー、取り消し）\n"
                                       "Ｘ：文字ウィンドウを消す／戻す\n"
                                       "Ｙ：回想（十字キーの上下でページをめくる）\n"
                                       "十字キー・左スティック：選ぶものを動かす\n"
                                       "右スティック：マウスポインタを動かす\n"
                                       "ＬＢ：選択肢まで進む\n"
                                       "ＲＢ：オートモードの入／切\n"
                                       "ＬＴ・ＲＴ（押している間）：スキップ（Ctrlと同じ）\n"
                                       "スタート：メニューバー（十字キーで選び、Ａで決定、Ｂで閉じる）\n"
                                       "バック：右クリックメニュー"),
                          platform::BoxKind::Information, platform::BoxButtons::Ok);
}

}  // namespace velk::shell
