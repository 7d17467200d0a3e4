#pragma once
// The save module's face to the rest of the engine: the persistent files the
// waits write and the right-click menu the waits open.
namespace velk {
struct Engine;
}

namespace velk::save {

struct SaveState {};

void resetSaveBoot(Engine& e);
void resetSaveRun(Engine& e);

// Writes the persistent files (read marks, globals, settings, logs).
void writeSystemFiles(Engine& e);

// The right-click menu: code -1 for the player's right click, 0-9 for a
// function asked for by the scenario.
void rightClickMenu(Engine& e, int code);

}  // namespace velk::save
