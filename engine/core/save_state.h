// SPDX-License-Identifier: MIT
#pragma once
// The save module's state: the save point, the slots, the player's files and
// the right-click menu. Plain data; the module's code writes it.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/rollback_state.h"

namespace velk::save {

// The save point starts with room for a typical state (130,000 bytes) and
// grows when a state needs more.
inline constexpr std::size_t kSavePointReserve = 130000;
inline constexpr int kDefaultSlotCount = 9;
// errorsave writes this slot before the error box.
inline constexpr int kErrorSaveSlot = 999;

// What a right click does (roff, rlookback, the default, rmenu, rgosub).
enum class RightClickMode : std::int8_t { Nothing = -2, TextLog = -1, Hide = 0, Menu = 1, Gosub = 2 };

// The functions the right-click menu and systemcall offer, by their codes.
enum class MenuFunction : int {
    Lookback = 0,
    WindowErase = 1,
    Load = 2,
    Save = 3,
    Reset = 4,
    Skip = 5,
    SaveDialog = 6,
    LoadDialog = 7,
    Lookback2 = 8,
    ResetDialog = 9,
};

// A function of the right-click menu: a caption and its code.
struct RightMenuItem {
    std::string caption;
    int code = 0;
};
inline constexpr int kMaxRightMenuItems = 50;

struct SaveState {
    // The save point: fields taken at the start of the page, completed with
    // the text log and the position by the first save made from it.
    std::vector<std::uint8_t> point;  // only the first pointSize bytes are the point
    std::size_t pointSize = 0;
    std::size_t pointStateSize = 0;  // the fields alone, before the first save completes them
    std::size_t pointStackAt = 0;    // where the fields' call stack begins
    std::int32_t pointPosition = 0;
    bool pointTaken = false;
    bool pointFinished = false;
    // The cells of the standing pictures and sprites as the save file keeps
    // them (filled before writing; applied after the pictures are loaded).
    std::array<std::int32_t, 3> standingCells{};
    std::array<std::int32_t, 256> spriteCells{};

    bool savingAllowed = true;  // saveon / saveoff
    int slotCount = kDefaultSlotCount;
    std::string saveTitle;  // cp932, set by the boot reset
    std::string loadTitle;
    std::string slotWord;

    // Where the player's files live; chosen at the first use.
    std::filesystem::path dataFolder;
    bool dataFolderChosen = false;

    // The persistent files the scenario asked for.
    bool globalOn = false;
    bool fileLogOn = false;
    bool labelLogOn = false;

    // What a right click does; set by the scenario, survives restarts.
    RightClickMode rightClickMode = RightClickMode::Hide;
    std::vector<RightMenuItem> rightMenu;
    std::string rightGosubLabel;

    // The way back, the quick save and continuing (engine/save/rollback.h).
    RollbackState rollback;
};

}  // namespace velk::save
