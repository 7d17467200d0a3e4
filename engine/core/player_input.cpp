// The player's input as the waits read it.
#include "engine/core/player_input.h"

#include "engine/core/engine.h"

namespace velk::input {

bool keyHeld(Engine& e, platform::Key k) { return e.backend->isForeground() && e.backend->isKeyHeld(k); }

bool ctrlSkipHeld(Engine& e) {
    return keyHeld(e, platform::KeyCtrl) && (!e.shell.debug.ctrlAlt || keyHeld(e, platform::KeyAlt));
}

}  // namespace velk::input
