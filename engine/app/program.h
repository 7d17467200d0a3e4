// SPDX-License-Identifier: MIT
#pragma once
// The program entry of velkora: the command line, the start-up checks and the
// end of the process.
namespace velk::platform {
class EndSignals;
}

namespace velk::shell {

// `endSignals`: the program's requests to end from outside, taken while the
// engine runs (none: the signals keep their default action).
int velkoraMain(int argc, char** argv, const platform::EndSignals* endSignals);

}  // namespace velk::shell
