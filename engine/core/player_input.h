#pragma once
// The player's input as the waits read it: keys held, and the flags the
// window procedure records (WindowInput) taken through names that say
// whether a look consumes them.
#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::input {

// The key is held while the window has the keyboard.
bool keyHeld(Engine& e, platform::Key k);
// Ctrl (with Alt, under `ctrlalt`) is held: the text is skipped while it is.
bool ctrlSkipHeld(Engine& e);
// Posts a pointer move to (x, y), as the desktop would after moving the
// pointer: the waits light what lies under it.
void postPointerMove(Engine& e, int x, int y);

}  // namespace velk::input
