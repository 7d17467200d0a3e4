#pragma once
#include <string>

namespace velk::shell {

// Writes the window picture as NAME.bmp into the screenshot folder and prints
// the path.
void saveScreenshot(const std::string& name);

}  // namespace velk::shell
