// SPDX-License-Identifier: MIT
#pragma once
#include <string>

namespace velk {
struct Engine;
}

namespace velk::shell {

// Writes the window picture as NAME.bmp into the screenshot folder and prints
// the path.
void saveScreenshot(Engine& e, const std::string& name);

}  // namespace velk::shell
