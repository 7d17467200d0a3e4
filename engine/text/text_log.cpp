#include "engine/text/text_log.h"

#include "engine/shell/engine.h"

namespace velk::text {

namespace {

void emptyLog(TextLog& log) {
    log.buffer.fill(' ');
    log.buffer[kTextLogBytes] = 0;
    log.writePosition = 0;
    log.lastWasMarker = false;
}

void put(TextLog& log, std::uint8_t b) { log.buffer[log.writePosition++] = b; }

}  // namespace

void logUnit(Engine& e, std::string_view unit) {
    TextLog& log = e.text.log;
    if (!log.loggingOn || log.writePosition + unit.size() > kTextLogBytes) return;
    for (char c : unit) put(log, static_cast<std::uint8_t>(c));
    log.lastWasMarker = false;
}

void logLineEnd(Engine& e) {
    TextLog& log = e.text.log;
    if (!log.loggingOn || log.writePosition + 1 > kTextLogBytes) return;
    put(log, '\n');
    log.lastWasMarker = false;
}

void logPageBreak(Engine& e) {
    TextLog& log = e.text.log;
    if (!log.loggingOn) return;
    if (!log.lastWasMarker) {
        // A full buffer keeps its last byte for this marker's sake only when
        // there is room; the refill below makes room again.
        if (log.writePosition < kTextLogBytes) put(log, kPageMarker);
        log.lastWasMarker = true;
    }
    if (log.writePosition >= kTextLogRefill) {
        emptyLog(log);
        put(log, kPageMarker);
        log.lastWasMarker = true;
    }
}

void flushTextLog(Engine& e) {
    TextLog& log = e.text.log;
    emptyLog(log);
    if (log.loggingOn) {
        put(log, kPageMarker);
        log.lastWasMarker = true;
    }
}

std::string_view textLogContents(const Engine& e) {
    const TextLog& log = e.text.log;
    return {reinterpret_cast<const char*>(log.buffer.data()), log.writePosition};
}

// The viewer comes with the buttons; until then there is nothing to show.
int showTextLog(Engine&) { return 0; }

}  // namespace velk::text
