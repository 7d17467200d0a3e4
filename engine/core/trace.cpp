// SPDX-License-Identifier: MIT
#include "engine/core/trace.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "platform/encoding.h"

namespace velk::shell {

// Appends event lines to the engine's trace file and does nothing while that file is closed; cp932
// details and refused file names are converted and pass through the same writer.
bool tracing(const Engine& e) { return e.shell.traceFile != nullptr; }

void trace(Engine& e, std::string_view event, std::string_view detailsUtf8) {
    if (!tracing(e)) return;
    // ticks is asked only once a backend exists; before that the time is written as 0.
    std::string line = std::to_string(e.backend ? ticks(e) : 0);
    line += ' ';
    line += event;
    if (!detailsUtf8.empty()) {
        line += ' ';
        // One event, one line: line breaks inside the details are written as \n.
        for (char c : detailsUtf8) {
            if (c == '\n')
                line += "\\n";
            else if (c != '\r')
                line += c;
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), e.shell.traceFile.get());
    std::fflush(e.shell.traceFile.get());
}

void traceCp932(Engine& e, std::string_view event, std::string_view detailsCp932) {
    if (!tracing(e)) return;
    trace(e, event, platform::cp932ToUtf8(detailsCp932));
}

void traceRefusals(Engine& e) {
    // The refusals are taken even while tracing is off, so they do not pile up for a later trace.
    for (const std::string& name : e.files.takeRefusals()) traceCp932(e, "refused", name);
}

}  // namespace velk::shell
