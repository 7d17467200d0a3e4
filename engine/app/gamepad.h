// SPDX-License-Identifier: MIT
#pragma once
// The pad's buttons and sticks as the window procedure hands them on.
#include "platform/platform.h"

namespace velk {
struct Engine;
}

namespace velk::shell {

// A pad button, an axis, or a tick of the pad's timer.
void padMessage(Engine& e, const platform::Message& m);

// The help box of the menu bar: what each button of the pad does.
void showPadHelp(Engine& e);

}  // namespace velk::shell
