#pragma once
// The log of the text read: the printed characters, line ends and page
// markers of the last pages.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/script/dispatcher.h"
#include "picture/surface.h"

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

// The viewer's look; every boot starts from these.
struct LookbackSettings {
    std::uint32_t color = 0xFFFF40;  // 0xRRGGBB
    // The page marks: up on, up off, down on, down off.
    std::array<picture::Surface, 4> marks;
    bool marksGiven = false;  // lookbackbutton in the define block
    // Sprite marks instead of the images: cell 0 off, cell 1 on.
    std::optional<int> upSprite;
    std::optional<int> downSprite;
    std::string pageSound;
    // While the viewer shows a page the text layer stays out of the
    // composition: the window shows only the viewer's page.
    bool viewerActive = false;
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
// Page n counted back from the end (0: the current page), without its
// markers; nothing when the log holds no such page.
std::optional<std::string_view> textLogPage(const Engine& e, int n);
// The text log viewer: 0 when there was nothing to show (or a restart cut
// it short), 1 otherwise.
int showTextLog(Engine& e);
// The end of the define block: the default page marks unless the block gave
// its own.
void loadLookbackMarks(Engine& e);

std::span<const script::CommandEntry> textLogCommands();

}  // namespace velk::text
