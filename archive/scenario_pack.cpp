#include "archive/scenario_pack.h"

#include "archive/scenario_keys.h"

namespace velk::archive {

std::string textModeContent(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        if (c == 0x1A) break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        text.push_back(static_cast<char>(c));
    }
    return text;
}

void scrambleScenario(std::span<std::uint8_t> bytes) {
    for (std::uint8_t& b : bytes) b ^= kScenarioKey;
}

std::string unpackScenario(std::span<const std::uint8_t> packed) {
    std::string text;
    text.reserve(packed.size() + 1);
    for (std::uint8_t b : packed) text.push_back(static_cast<char>(b ^ kScenarioKey));
    text.push_back('\n');
    return text;
}

}  // namespace velk::archive
