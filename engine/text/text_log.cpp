#include "engine/text/text_log.h"

namespace velk::text {

TextLog textLog;

namespace {

void emptyLog() {
    textLog.buffer.fill(' ');
    textLog.buffer[kTextLogBytes] = 0;
    textLog.writePosition = 0;
    textLog.lastWasMarker = false;
}

void put(std::uint8_t b) { textLog.buffer[textLog.writePosition++] = b; }

}  // namespace

void logUnit(std::string_view unit) {
    if (!textLog.loggingOn || textLog.writePosition + unit.size() > kTextLogBytes) return;
    for (char c : unit) put(static_cast<std::uint8_t>(c));
    textLog.lastWasMarker = false;
}

void logLineEnd() {
    if (!textLog.loggingOn || textLog.writePosition + 1 > kTextLogBytes) return;
    put('\n');
    textLog.lastWasMarker = false;
}

void logPageBreak() {
    if (!textLog.loggingOn) return;
    if (!textLog.lastWasMarker) {
        // A full buffer keeps its last byte for this marker's sake only when
        // there is room; the refill below makes room again.
        if (textLog.writePosition < kTextLogBytes) put(kPageMarker);
        textLog.lastWasMarker = true;
    }
    if (textLog.writePosition >= kTextLogRefill) {
        emptyLog();
        put(kPageMarker);
        textLog.lastWasMarker = true;
    }
}

void flushTextLog() {
    emptyLog();
    if (textLog.loggingOn) {
        put(kPageMarker);
        textLog.lastWasMarker = true;
    }
}

std::string_view textLogContents() {
    return {reinterpret_cast<const char*>(textLog.buffer.data()), textLog.writePosition};
}

void resetTextLogRun() {
    textLog.loggingOn = true;
    flushTextLog();
}

}  // namespace velk::text
