// SPDX-License-Identifier: MIT
#pragma once
// A trial start of SDL's video in a child process. SDL's start on some
// displays dies where it stands (a Wayland compositor without an input seat
// makes it read through a null pointer): tried in a child first, such a
// display costs the child, not the game, which then runs without a window.
#include <chrono>
#include <optional>
#include <string>

namespace velk::platform {

// Starts SDL's video and makes a hidden window in a child of this process,
// before this process starts its own. Nothing when the child ended by
// itself (a start that fails in an ordinary way is said by the real one);
// otherwise why the real start must not be made: the child was killed by
// a signal, or had not ended after `limit`. Nothing, too, when no child
// could be made: the real start is then tried as before.
std::optional<std::string> trialVideoStart(std::chrono::milliseconds limit);

}  // namespace velk::platform
