// SPDX-License-Identifier: MIT
// Input scripts: the parser, and the actions it gives played through the
// message source as a run would take them.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/message_source.h"

namespace {

// Clock steps played per input: enough for every wait of a short script.
constexpr int kSteps = 2000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto actions = velk::platform::parseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!actions) return 0;
    velk::platform::MessageSource source(std::move(*actions), true);
    source.startTimer(1, 100, 0);
    for (std::uint32_t now = 0; now < kSteps; ++now) {
        if (now % 7 == 0) source.waitingForPlayer(now % 14 == 0);
        if (now % 11 == 0) (void)source.takeAnswer();
        if (now % 13 == 0) (void)source.takeTypedText();
        while (source.take(now)) {
        }
        (void)source.takeWarning();
    }
    return 0;
}
