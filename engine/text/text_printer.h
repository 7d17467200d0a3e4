#pragma once
// The entry of the text printer: every text segment of the scenario.
#include <string_view>

namespace velk::text {

// Prints one text segment (cp932), waiting for the player at `@` (click
// wait) and `\` (page wait).
void printText(std::string_view segment);

// Waits until the player clicks (or skip mode is on); `page` for the page wait.
void clickWait(bool page);

}  // namespace velk::text
