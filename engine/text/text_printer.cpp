#include "engine/text/text_printer.h"

#include "engine/shell/engine.h"
#include "engine/shell/error_report.h"
#include "engine/shell/trace.h"
#include "engine/shell/window_proc.h"
#include "platform/encoding.h"

namespace velk::text {

void clickWait(bool page) {
    using shell::windowInput;
    shell::trace("wait", page ? "page" : "click");
    windowInput.leftClick = false;
    while (!windowInput.skipMode) {
        shell::waitingForPlayer(page ? platform::PlayerWait::Page : platform::PlayerWait::Click);
        if (!shell::pumpMessages()) shell::sleepMs(0);
        if (windowInput.leftClick) {
            windowInput.leftClick = false;
            return;
        }
    }
}

void printText(std::string_view segment) {
    shell::showDebugTitle();
    shell::traceCp932("text", segment);
    for (std::size_t i = 0; i < segment.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(segment[i]);
        if (platform::isLeadByte(c)) {
            ++i;
            continue;
        }
        if (c == '@') clickWait(false);
        if (c == '\\') clickWait(true);
    }
}

}  // namespace velk::text
