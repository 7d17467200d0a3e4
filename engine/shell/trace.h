#pragma once
// The trace: one UTF-8 line per observable event, "<engine ms> <event> <details>".
#include <string_view>

namespace velk::shell {

bool tracing();
void trace(std::string_view event, std::string_view detailsUtf8);
// The details are cp932 (scenario text); they are written as UTF-8.
void traceCp932(std::string_view event, std::string_view detailsCp932);

}  // namespace velk::shell
