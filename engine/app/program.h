// SPDX-License-Identifier: MIT
#pragma once
// The program entry of velkora: the command line, the start-up checks and the
// end of the process.
#include <functional>
#include <memory>

namespace velk::platform {
class Backend;
class EndSignals;
}

namespace velk::shell {

// A backend around the one the program made, for a caller that acts between
// the engine's looks at its messages (a test that edits the game while it
// runs); empty: the program's own.
using BackendWrap = std::function<std::unique_ptr<platform::Backend>(std::unique_ptr<platform::Backend>)>;

// `endSignals`: the program's requests to end from outside, taken while the
// engine runs (none: the signals keep their default action).
int velkoraMain(int argc, char** argv, const platform::EndSignals* endSignals, const BackendWrap& wrap = {});

}  // namespace velk::shell
