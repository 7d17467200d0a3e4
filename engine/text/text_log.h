#pragma once
// The log of the text read: the printed characters, line ends and page
// markers of the last pages.
#include <array>
#include <cstdint>
#include <string_view>

namespace velk {
struct Engine;
}

namespace velk::text {

inline constexpr std::size_t kTextLogBytes = 10000;
inline constexpr std::size_t kTextLogRefill = 8500;  // a marker at or past this empties the log
inline constexpr std::uint8_t kPageMarker = 0x01;

struct TextLog {
    std::array<std::uint8_t, kTextLogBytes + 1> buffer{};
    std::size_t writePosition = 0;
    bool lastWasMarker = false;
    bool loggingOn = true;
};

// Each does nothing while logging is off. A unit or line end that would pass
// the end of the buffer is dropped.
void logUnit(Engine& e, std::string_view unit);
void logLineEnd(Engine& e);
void logPageBreak(Engine& e);
// Empties the log; with logging on, a page marker starts it.
void flushTextLog(Engine& e);
// The bytes written so far.
std::string_view textLogContents(const Engine& e);
// The text log viewer: 0 when there was nothing to show, 1 otherwise.
int showTextLog(Engine& e);

}  // namespace velk::text
