/*
 * Writes events as text lines to one optional file. Until openTraceFile succeeds, and again after
 * closeTraceFile, trace calls return at once without formatting anything.
 */
#include "engine/shell/trace.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/shell/engine.h"
#include "engine/shell/trace_file.h"
#include "platform/encoding.h"

namespace velk::shell {
namespace {

// unique_ptr calls this only for a non-null pointer, so fclose never gets null.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
std::unique_ptr<std::FILE, FileCloser> traceFile;

}  // namespace

bool openTraceFile(const std::filesystem::path& file) {
    traceFile.reset(std::fopen(file.c_str(), "wb"));
    return traceFile != nullptr;
}

void closeTraceFile() { traceFile.reset(); }

bool tracing() { return traceFile != nullptr; }

void trace(std::string_view event, std::string_view detailsUtf8) {
    if (!traceFile) return;
    // The clock is asked only once the engine has a backend; earlier events carry time 0.
    std::string line = std::to_string(engine && engine->backend ? ticks() : 0);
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
    std::fwrite(line.data(), 1, line.size(), traceFile.get());
    // Flushed per event, so the lines survive if the process dies right afterwards.
    std::fflush(traceFile.get());
}

void traceCp932(std::string_view event, std::string_view detailsCp932) {
    // Tested here as well to spare the conversion when no trace is open.
    if (!traceFile) return;
    trace(event, platform::cp932ToUtf8(detailsCp932));
}

}  // namespace velk::shell
