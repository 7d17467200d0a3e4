// SPDX-License-Identifier: MIT
#pragma once
// The menu bar IDR_MENU of the main window and its command ids.
#include "platform/platform.h"
#include "platform/player_commands.h"

namespace velk::resources {

enum MenuCommand : int {
    kMenuEnd = 40001,
    kMenuFullScreen = 40002,
    kMenuWindow = 40003,
    kMenuDefaultFont = 40004,
    kMenuVersion = 40005,
    kMenuSkip = 40006,
    kMenuClickPage = 40007,
    kMenuClickDefault = 40008,
    kMenuSpeedSlow = 40014,
    kMenuSpeedNormal = 40015,
    kMenuSpeedFast = 40016,
    kMenuSoundOn = 40017,
    kMenuSoundOff = 40018,
    kMenuAutoMode = 40019,
    kMenuCdDrive = 40020,
    kMenuCdOn = 40021,
    kMenuCdOff = 40022,
    kMenuVolume = 40024,
    kMenuReadSkipOn = 40025,
    kMenuReadSkipOff = 40026,
    kMenuReset = 40028,
    kMenuToggleFullScreen = 40029,  // the Alt+Enter accelerator
    // Beyond the original bar: the window's scale and smoothing, and
    // self-voicing. Far from the ids above and from the font items (0 up to
    // 998), so that no scenario's menu meets them.
    kMenuScale1 = 40101,
    kMenuScale2 = 40102,
    kMenuScale3 = 40103,
    kMenuScaleFit = 40104,
    kMenuSharp = 40105,
    kMenuSmooth = 40106,
    kMenuScaleFill = 40107,
    kMenuSelfVoicing = 40120,
    kMenuPadHelp = 40121,
};

// IDR_MENU as the program ships it, check marks in their start-up state.
platform::MenuBar resourceMenu();

}  // namespace velk::resources
