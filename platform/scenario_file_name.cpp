// SPDX-License-Identifier: MIT
// The names of a game's scenario files: on every platform, also where no
// folder can be watched (see file_watch.cpp).
#include <string>

#include "platform/ascii.h"
#include "platform/file_watch.h"

namespace velk::platform {

bool isScenarioFileName(std::string_view name) {
    const std::string folded = foldAsciiBytes(name);
    if (folded == "velkscn.dat" || folded == "velk_sec.dat") return true;
    static constexpr std::string_view kText = ".txt";
    if (folded.size() <= kText.size() || !folded.ends_with(kText)) return false;
    const std::string_view number = std::string_view(folded).substr(0, folded.size() - kText.size());
    // 0 ... 99, as the loader names them: no leading zero.
    if (number.size() > 2 || (number.size() == 2 && number[0] == '0')) return false;
    for (char c : number)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace velk::platform
