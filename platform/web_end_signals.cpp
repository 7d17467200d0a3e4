// SPDX-License-Identifier: MIT
// A page gets no signals: the tab that closes ends the program with it, and
// the player's files are already in the browser's storage by then (each is
// copied there as it is written). No request to end ever comes.
#include <cstdlib>

#include "platform/end_signals.h"

namespace velk::platform {

EndSignals::EndSignals() = default;
EndSignals::~EndSignals() = default;

void EndSignals::endBySignal(int signal) { std::_Exit(128 + signal); }

}  // namespace velk::platform
