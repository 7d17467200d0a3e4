// SPDX-License-Identifier: MIT
// The whole scenario checked in one pass: the boot cycle's reading of the
// files and of the labels, then every statement in file order through the
// interpreter's own dispatcher and readers, with checking mode on.
#include "engine/app/checker.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <unordered_set>

#include "archive/archive.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/scene.h"
#include "engine/core/command_entry.h"
#include "engine/app/interpreter.h"
#include "engine/core/labels.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/text/text_printer.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "engine/app/run_loop.h"
#include "engine/graphics/screen.h"

namespace velk::script {

namespace {

std::int32_t& pos(Engine& e) { return e.script.buffer.position; }


void note(Engine& e, std::int32_t at, Severity severity, std::string cp932Message) {
    e.script.check.diagnostics.push_back({at, severity, std::move(cp932Message)});
}

// The members of arc.vka ... arc9.vka, up to the first one missing, as the
// engine searches them.
void readArchiveMembers(Engine& e) {
    CheckState& c = e.script.check;
    for (int index = 0; index < archive::kArchiveCount; ++index) {
        std::error_code ec;
        const std::filesystem::path host = e.files.resolve(archive::archivePathFor(e.archives, index));
        if (!std::filesystem::is_regular_file(host, ec)) return;
        std::ifstream in(host, std::ios::binary);
        auto table = archive::readArchiveTable(in);
        if (!table) {
            note(e, 0, Severity::Error, platform::sj("アーカイブ") + archive::archivePathFor(e.archives, index) + platform::sj("が壊れています。"));
            return;
        }
        for (archive::ArchiveEntry& entry : table->entries) c.archiveMembers.insert(std::move(entry.name));
    }
}

bool inArchives(Engine& e, std::string_view name) {
    CheckState& c = e.script.check;
    if (!e.archives.enabled) return false;
    if (!c.archivesRead) {
        c.archivesRead = true;
        readArchiveMembers(e);
    }
    return c.archiveMembers.contains(archive::normaliseMemberName(name));
}

// Skips to the line end (not over it).
void skipLine(Engine& e) {
    while (currentByte(e) != '\n' && currentByte(e) != 0) ++pos(e);
}

// The messages of text that does not fit its window: they depend on the
// page the run has reached, which one pass in file order knows only from the
// last empty page on, and only while no label lies between where a jump may
// come in with another page.
bool isTextFitMessage(const CheckError& err) {
    static const std::string overWindow = platform::sj("文字がウィンドウからはみ出ました");
    static const std::string overFrame = platform::sj("文字が枠をはみ出してしまいました。");
    return err.text == overWindow || err.text == overFrame;
}

// After `game`: the run starts as startScenario starts it, without the jump.
void enterRunMode(Engine& e) {
    try {
        shell::resetRun(e);
    } catch (const CheckStop&) {
    }
}

// A command refused only because of the block it stands in gets a note
// that says where it belongs. In run mode a name beginning with v or dv is a
// voice instead, and its file was looked up.
void noteWrongBlock(Engine& e, std::string_view name, bool defineMode) {
    const CommandEntry* entry = findCommand(name);
    if (!entry) return;
    const std::string n(name);
    if (defineMode && entry->group == CommandGroup::RunOnly)
        note(e, pos(e), Severity::Note, n + " is accepted only after game, outside the define block");
    if (!defineMode && entry->group == CommandGroup::DefineOnly)
        note(e, pos(e), Severity::Note, n + " is accepted only in the define block (from *define to game)");
}

// A command name written straight before a two-byte character: most often a
// text line that begins with a half-width word (`AVIの動画` read as `avi`).
// The note gives the word in full width, which the interpreter takes as text.
std::string readAsCommandNote(Engine& e, std::int32_t start) {
    std::int32_t end = start;
    std::string fullWidth;
    for (std::uint8_t b; (b = scriptByte(e, end)) != 0 && (isCommandStart(b) || (b >= '0' && b <= '9')); ++end) {
        // Full-width forms in cp932: Ａ 0x8260, ａ 0x8281, ０ 0x824F, ＿ 0x8151.
        const int code = b >= 'A' && b <= 'Z'   ? 0x8260 + (b - 'A')
                         : b >= 'a' && b <= 'z' ? 0x8281 + (b - 'a')
                         : b >= '0' && b <= '9' ? 0x824F + (b - '0')
                                                : 0x8151;
        fullWidth += static_cast<char>(code >> 8);
        fullWidth += static_cast<char>(code & 0xFF);
    }
    if (scriptByte(e, end) < 0x80) return {};
    const std::string written(reinterpret_cast<const char*>(&e.script.buffer.bytes[static_cast<std::size_t>(start)]),
                              static_cast<std::size_t>(end - start));
    return "the line is read as the command " + foldName(written) + ": a text line cannot begin with a half-width word (write it as " +
           fullWidth + ")";
}

// One statement at the position; errors and stops are handled by the walk.
// `name` is the command's name, empty for text.
void checkStatement(Engine& e, bool& defineMode, Token& name) {
    CheckState& c = e.script.check;
    const std::uint8_t b = currentByte(e);
    if (isCommandStart(b)) {
        readToken(e, name);
        c.inStatement = true;
        dispatchCommand(e, name.view(), defineMode);
        c.inStatement = false;
        if (defineMode && e.script.defineEnded) {
            defineMode = false;
            enterRunMode(e);
        }
        return;
    }
    if (defineMode) shell::reportErrorf(e, "定義ブロックエラー", "*defineブロックには、表示文はおけません。");
    text::printText(e, collectTextSegment(e));
}

// Every statement in file order. The define block runs from the label
// `define` to `game`; everything else is checked as run mode.
void walk(Engine& e) {
    CheckState& c = e.script.check;
    bool defineMode = false;
    // A label passed while the page held text: from there the page is a guess.
    bool pageGuessed = false;
    const auto pageEmpty = [&e] { return e.text.window.column == 0 && e.text.window.row == 0; };
    pos(e) = 0;
    for (;;) {
        const std::uint8_t b = currentByte(e);
        if (pageEmpty()) pageGuessed = false;
        switch (b) {
            case 0:
                return;
            case ' ':
            case '\t':
            case '\n':
            case ':':
            case '~':
                ++pos(e);
                continue;
            case ';':
                skipLine(e);
                continue;
            case '*': {
                if (!pageEmpty()) pageGuessed = true;
                const std::string label = foldName(readLabel(e));
                if (label == "define") {
                    defineMode = true;
                    e.script.defineEnded = false;
                }
                continue;
            }
            default:
                break;
        }
        const std::int32_t start = pos(e);
        const std::string readAsCommand = isCommandStart(b) ? readAsCommandNote(e, start) : std::string();
        Token name;
        try {
            checkStatement(e, defineMode, name);
        } catch (const CheckError& err) {
            c.inStatement = false;
            if (isTextFitMessage(err)) {
                // Text that runs out of a page begun empty, with no label on
                // the way, stops every run that gets there.
                note(e, pos(e), pageGuessed ? Severity::Warning : Severity::Error, err.text);
                e.text.window.column = e.text.window.row = 0;
            } else {
                note(e, pos(e), Severity::Error, err.text);
                if (err.text == shell::formatMessage(platform::sj("不正な命令\"%s\"です。"), std::string(name.view())))
                    noteWrongBlock(e, name.view(), defineMode);
            }
            skipLine(e);
        } catch (const CheckStop&) {
            c.inStatement = false;
            // The handler stopped where it would wait or write: when its
            // arguments are not behind it, the rest of the line is left.
            const std::uint8_t next = skipBlanks(e);
            if (next != ':' && next != '\n' && next != ';' && next != 0) skipLine(e);
        }
        // Whatever a handler did, the walk moves on.
        if (pos(e) <= start) {
            pos(e) = start;
            skipLine(e);
        }
        // Behind what the statement gave, on its own line.
        if (!readAsCommand.empty()) {
            std::int32_t lineEnd = start;
            while (scriptByte(e, lineEnd) != '\n' && scriptByte(e, lineEnd) != 0) ++lineEnd;
            note(e, std::min(pos(e), lineEnd), Severity::Note, readAsCommand);
        }
    }
}

// Jumps to labels that are not there, and labels no literal jump names.
void checkLabels(Engine& e) {
    CheckState& c = e.script.check;
    std::unordered_set<std::string> named;
    for (const LabelReference& ref : c.labelReferences) {
        std::string folded = foldName(ref.name);
        if (labelPosition(e, ref.name) < 0)
            note(e, ref.position, Severity::Error,
                 shell::formatMessage(platform::sj("ラベル*%sは存在しません"), ref.name));
        named.insert(std::move(folded));
    }
    // The engine enters these two itself.
    for (const char* entry : {"define", "start"}) {
        if (labelPosition(e, entry) < 0)
            note(e, 0, Severity::Error, shell::formatMessage(platform::sj("ラベル*%sは存在しません"), std::string(entry)));
        named.insert(entry);
    }
    const LabelTable& t = e.script.labels;
    for (std::int32_t i = 0; i < t.count && i < static_cast<std::int32_t>(c.labelDefinitions.size()); ++i) {
        const std::string& name = t.entries[static_cast<std::size_t>(i)].name;
        if (!named.contains(name))
            note(e, c.labelDefinitions[static_cast<std::size_t>(i)], Severity::Warning,
                 "label *" + name + " is never named by a jump");
    }
}

// The file that the diagnostics name: loose N.txt, or the packed file.
std::string packedScenarioName(Engine& e) {
    if (e.files.exists("0.txt")) return {};
    for (const char* name : {"velk_sec.dat", "velkscn.dat"})
        if (e.files.exists(name)) return name;
    return {};
}

int countFiles(const Engine& e, const std::string& packed) {
    if (!packed.empty()) return 1;
    return static_cast<int>(std::count_if(e.script.buffer.fileEnds.begin(), e.script.buffer.fileEnds.end(),
                                          [](std::int32_t end) { return end != kMissingFileEnd; }));
}

}  // namespace

void checkWarning(Engine& e, std::string cp932Message) {
    // One a statement: what follows the first misstep of a line is seldom
    // news.
    const auto& said = e.script.check.diagnostics;
    if (!said.empty() && said.back().position == pos(e) && said.back().severity == Severity::Warning) return;
    note(e, pos(e), Severity::Warning, std::move(cp932Message));
}

bool checkResource(Engine& e, std::string_view name, bool silenced) {
    if (name.empty()) return true;
    CheckState& c = e.script.check;
    // The archives count once the define block has switched them on.
    std::string key = (e.archives.enabled ? "a:" : "-:") + std::string(name);
    auto it = c.lookedUp.find(key);
    if (it == c.lookedUp.end()) {
        // An archive plug-in may serve any name: only the engine can ask it.
        const bool found = e.files.exists(name) || inArchives(e, name) || e.archives.pluginCount > 0;
        it = c.lookedUp.emplace(std::move(key), found).first;
    }
    if (!it->second && !silenced)
        note(e, pos(e), Severity::Error, shell::formatMessage(platform::sj("ファイル%sを開けません。"), std::string(name)));
    return it->second;
}

int checkGame(Engine& e, std::ostream& out) {
    CheckState& c = e.script.check;
    c.active = true;
    shell::resetBoot(e);
    allocateScriptBuffer(e);
    const std::string packed = packedScenarioName(e);
    try {
        loadScenario(e);
    } catch (const CheckError& err) {
        // A line that cannot be read is named as every other finding is.
        if (c.loadFailure.file >= 0)
            out << c.loadFailure.file << ".txt:" << c.loadFailure.line << ": error: ";
        else
            out << "velkora: error: ";
        out << platform::cp932ToUtf8(err.text) << "\n1 error, 0 warnings in 0 files\n";
        return 1;
    }
    graphics::createScreenSurfaces(e, e.shell.screenWidth, e.shell.screenHeight);
    graphics::layoutScene(e);
    buildLabelTable(e);
    walk(e);
    checkLabels(e);

    std::stable_sort(c.diagnostics.begin(), c.diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.position < b.position; });
    // File and line of each position, counted once over the scenario for all
    // diagnostics in order. Unlike the error box's mapping, a position in a
    // file behind a missing number names its own file.
    const ScriptBuffer& buf = e.script.buffer;
    const auto presentFrom = [&buf](std::size_t n) {
        while (n < buf.fileEnds.size() && buf.fileEnds[n] == kMissingFileEnd) ++n;
        return n;
    };
    std::size_t file = packed.empty() ? presentFrom(0) : 0;
    std::int32_t at = 0;
    int line = 1;  // of position `at` in `file`
    int errors = 0, warnings = 0;
    for (const Diagnostic& d : c.diagnostics) {
        const std::int32_t target = std::clamp(d.position, 0, buf.length);
        while (at < target) {
            if (buf.bytes[static_cast<std::size_t>(at)] == '\n') ++line;
            ++at;
            // Behind the LF that ends a file, the next file begins.
            if (packed.empty() && file < buf.fileEnds.size() && at > buf.fileEnds[file]) {
                const std::size_t next = presentFrom(file + 1);
                if (next < buf.fileEnds.size()) {
                    file = next;
                    line = 1;
                }
            }
        }
        const std::string name = packed.empty() ? std::to_string(file) + ".txt" : packed;
        const char* kind = d.severity == Severity::Error ? "error" : d.severity == Severity::Warning ? "warning" : "note";
        out << name << ':' << line << ": " << kind << ": " << platform::cp932ToUtf8(d.message) << '\n';
        if (d.severity == Severity::Error) ++errors;
        if (d.severity == Severity::Warning) ++warnings;
    }
    const int files = countFiles(e, packed);
    out << errors << (errors == 1 ? " error, " : " errors, ") << warnings << (warnings == 1 ? " warning" : " warnings")
        << " in " << files << (files == 1 ? " file" : " files") << '\n';
    return errors;
}

}  // namespace velk::script
