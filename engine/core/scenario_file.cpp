// SPDX-License-Identifier: MIT
// Reading the scenario files into the one buffer, and positions back to
// file and line.
#include "engine/core/scenario_file.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "archive/scenario_keys.h"
#include "archive/scenario_pack.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::script {

namespace {

// A loose file larger than this cannot fit even after CR LF folding.
constexpr std::size_t kMaxLooseFileBytes = 4 * static_cast<std::size_t>(kScriptBufferSize);

[[noreturn]] void scenarioTooLong(Engine& e) { shell::reportErrorf(e, "エラー", "シナリオが長すぎます。"); }

void appendLineBreak(Engine& e) {
    ScriptBuffer& b = e.script.buffer;
    b.bytes[static_cast<std::size_t>(b.length)] = '\n';
    ++b.length;
    if (b.length >= kScriptBufferSize) scenarioTooLong(e);
}

// Appends the text of a loose file as a text-mode read would give it: CR LF
// becomes LF and a 0x1A byte ends the text; what does not fit stays out.
void appendTextMode(ScriptBuffer& b, const std::vector<std::uint8_t>& raw) {
    const std::uint8_t* in = raw.data();
    const std::uint8_t* end = std::find(in, raw.data() + raw.size(), std::uint8_t{0x1A});
    std::uint8_t* out = b.bytes.data() + b.length;
    std::uint8_t* const outEnd = b.bytes.data() + (kScriptBufferSize - 1);
    // Runs without CR are copied whole.
    while (in < end && out < outEnd) {
        const std::uint8_t* cr = std::find(in, end, std::uint8_t{'\r'});
        std::size_t run = std::min(static_cast<std::size_t>(cr - in), static_cast<std::size_t>(outEnd - out));
        out = std::copy(in, in + run, out);
        in += run;
        if (in == cr && cr < end && out < outEnd) {
            bool pair = cr + 1 < end && cr[1] == '\n';
            *out++ = pair ? '\n' : '\r';
            in += pair ? 2 : 1;
        }
    }
    b.length = static_cast<std::int32_t>(out - b.bytes.data());
}

// Reads a packed file; `key` is applied cyclically. False when absent.
template <std::size_t N>
bool loadPacked(Engine& e, const char* name, const std::array<std::uint8_t, N>& key) {
    ScriptBuffer& b = e.script.buffer;
    if (!e.files.exists(name)) return false;
    // The content and its appended LF must stay below the buffer size.
    auto data = e.files.read(name, static_cast<std::size_t>(kScriptBufferSize) - 2);
    if (!data) scenarioTooLong(e);
    for (std::size_t i = 0; i < data->size(); ++i) b.bytes[i] = (*data)[i] ^ key[i % N];
    b.length = static_cast<std::int32_t>(data->size());
    appendLineBreak(e);
    // Packed files carry no file boundaries.
    b.fileEnds.fill(kMissingFileEnd);
    return true;
}

// A line of file n that has no cp932 form. The box names that line: the
// lines before it are read in and the position stands at its start.
[[noreturn]] void unreadableLine(Engine& e, int n, const std::string& name, const archive::ScenarioTextFailure& failure) {
    ScriptBuffer& b = e.script.buffer;
    appendTextMode(b, failure.before);
    b.position = b.length;
    b.fileEnds[static_cast<std::size_t>(n)] = b.length;
    appendLineBreak(e);
    b.bytes[static_cast<std::size_t>(b.length)] = 0;
    e.script.check.loadFailure = {n, failure.line};
    if (failure.codePoint == 0)
        shell::reportErrorf(e, "エラー", "%sの%d行目はUTF-8として読めません。", name.c_str(), failure.line);
    shell::reportErrorf(e, "エラー", "%sの%d行目の文字U+%04XはシフトJISで表せません。", name.c_str(), failure.line,
                        static_cast<unsigned>(failure.codePoint));
}

// The position of line `line` (from 1) of the file that starts at `start`.
std::int32_t lineStart(const ScriptBuffer& b, std::int32_t start, int line) {
    std::int32_t at = start;
    for (int l = 1; l < line && at < b.length; ++at)
        if (b.bytes[static_cast<std::size_t>(at)] == '\n') ++l;
    return at;
}

// Checking mode: what the reading of a file did to its characters, at the
// lines where it did it.
void noteEncoding(Engine& e, std::int32_t fileStart, const std::vector<std::uint8_t>& raw,
                  const std::vector<archive::ScenarioTextMapping>& mapped) {
    auto& said = e.script.check.diagnostics;
    static constexpr std::uint8_t kMark[] = {0xEF, 0xBB, 0xBF};
    const bool marked = raw.size() >= 3 && std::equal(std::begin(kMark), std::end(kMark), raw.begin());
    if (!marked && !e.shell.options.scenarioUtf8 && archive::looksLikeUtf8(raw))
        said.push_back({fileStart, Severity::Warning,
                        "the file looks like UTF-8 but has no byte-order mark, so it is read as cp932: give it the "
                        "mark, or check and run the game with --scenario-encoding utf-8"});
    for (const archive::ScenarioTextMapping& m : mapped) {
        const char* instead = m.written == 0x00A5 ? "\\, a page wait" : "~, which the interpreter skips";
        said.push_back({lineStart(e.script.buffer, fileStart, m.line), Severity::Note,
                        shell::formatMessage(platform::sj("U+%04X is read as the full-width %s (its half-width cp932 form "
                                                          "would be %s)"),
                                             static_cast<unsigned>(m.written),
                                             platform::sj(m.read == 0xFFE5 ? "￥" : "￣"), std::string(instead))});
    }
}

void loadLooseFiles(Engine& e) {
    ScriptBuffer& b = e.script.buffer;
    for (int n = 0; n < static_cast<int>(b.fileEnds.size()); ++n) {
        std::string name = std::to_string(n) + ".txt";
        if (!e.files.exists(name)) {
            b.fileEnds[static_cast<std::size_t>(n)] = kMissingFileEnd;
            continue;
        }
        auto raw = e.files.read(name, kMaxLooseFileBytes);
        if (!raw) {
            // Too long to fit, or there but closed to this program.
            const auto size = e.files.size(name);
            if (size && *size > kMaxLooseFileBytes) scenarioTooLong(e);
            shell::reportErrorf(e, "エラー", "シナリオファイル%sを読めません。", name.c_str());
        }
        const std::int32_t fileStart = b.length;
        std::vector<archive::ScenarioTextMapping> mapped;
        auto text = archive::scenarioFileText(*raw, e.shell.options.scenarioUtf8, &mapped);
        if (const auto* failure = std::get_if<archive::ScenarioTextFailure>(&text)) unreadableLine(e, n, name, *failure);
        appendTextMode(b, std::get<std::vector<std::uint8_t>>(text));
        b.fileEnds[static_cast<std::size_t>(n)] = b.length;
        if (checking(e)) noteEncoding(e, fileStart, *raw, mapped);
        appendLineBreak(e);
    }
}

}  // namespace

void allocateScriptBuffer(Engine& e) {
    ScriptBuffer& b = e.script.buffer;
    // A buffer left by a run that ended without freeing it serves again.
    if (b.bytes.size() != static_cast<std::size_t>(kScriptBufferSize))
        b.bytes.allocate(static_cast<std::size_t>(kScriptBufferSize));
    b.bytes[0] = 0;
    b.length = 0;
    b.position = 0;
}

void freeScriptBuffer(Engine& e) {
    ScriptBuffer& b = e.script.buffer;
    b.bytes.release();
    b.length = 0;
    b.position = 0;
}

void loadScenario(Engine& e) {
    ScriptBuffer& b = e.script.buffer;
    if (b.bytes.size() != static_cast<std::size_t>(kScriptBufferSize)) allocateScriptBuffer(e);
    b.bytes[0] = 0;
    b.length = 0;
    b.position = 0;
    bool haveZero = e.files.exists("0.txt");
    bool packed = !haveZero && (loadPacked(e, "velk_sec.dat", archive::kSecureScenarioKey) ||
                                loadPacked(e, "velkscn.dat", std::array<std::uint8_t, 1>{archive::kScenarioKey}));
    if (!packed) loadLooseFiles(e);
    b.bytes[static_cast<std::size_t>(b.length)] = 0;

    static constexpr std::string_view kMode800 = ";mode800";
    if (b.length >= static_cast<std::int32_t>(kMode800.size()) &&
        std::equal(kMode800.begin(), kMode800.end(), b.bytes.begin()))
        shell::setScreenSize(e, 800, 600);
}

bool scenarioPresent(Engine& e) {
    if (e.files.exists("velk_sec.dat") || e.files.exists("velkscn.dat")) return true;
    for (std::size_t n = 0; n < e.script.buffer.fileEnds.size(); ++n)
        if (e.files.exists(std::to_string(n) + ".txt")) return true;
    return false;
}

FileLine positionToFileLine(const Engine& e, std::int32_t position) {
    const auto& b = e.script.buffer;
    std::int32_t end = std::clamp(position, 0, b.length);
    std::size_t cursor = 0;
    int file = 0, lines = 0, base = 0;
    auto enterNextFile = [&](std::int32_t i) {
        if (i > b.fileEnds[cursor] && cursor + 1 < b.fileEnds.size()) {
            ++cursor;
            ++file;
            base = lines;
        }
    };
    for (std::int32_t i = 0; i < end; ++i) {
        enterNextFile(i);
        if (b.bytes[static_cast<std::size_t>(i)] == '\n') ++lines;
    }
    // The first byte of a file belongs to that file, not to the one before;
    // the end of the scenario stays with the last file.
    if (end < b.length) enterNextFile(end);
    return {file, lines - base + 1};
}

}  // namespace velk::script
