// The player's input as the waits read it.
#include "engine/core/player_input.h"

#include "engine/core/engine.h"

namespace velk::input {

bool keyHeld(Engine& e, platform::Key k) { return e.backend->isForeground() && e.backend->isKeyHeld(k); }

bool ctrlSkipHeld(Engine& e) {
    return keyHeld(e, platform::KeyCtrl) && (!e.shell.debug.ctrlAlt || keyHeld(e, platform::KeyAlt));
}

void postPointerMove(Engine& e, int x, int y) {
    platform::Message m;
    m.kind = platform::MessageKind::MouseMove;
    m.x = x;
    m.y = y;
    e.backend->postMessage(m);
}

}  // namespace velk::input
