// SPDX-License-Identifier: MIT
// Reading a changed scenario, checking it, finding the place again and
// taking it up; the run's start from the command line.
#include "engine/app/reload.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/app/author_view.h"
#include "engine/app/checker.h"
#include "engine/app/run_loop.h"
#include "engine/app/statements.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/labels.h"
#include "engine/core/player_input.h"
#include "engine/core/trace.h"
#include "engine/core/variables.h"
#include "engine/save/save.h"
#include "engine/text/click_wait.h"
#include "platform/ascii.h"
#include "platform/encoding.h"

namespace velk::reload {

namespace {

using script::ScriptBuffer;

struct LabelAt {
    std::int32_t position = 0;
    std::string name;  // lower case, as the table keeps it
};

// The labels of a table by their position, first to last.
std::vector<LabelAt> labelsByPosition(const script::LabelTable& t) {
    std::vector<LabelAt> out;
    out.reserve(static_cast<std::size_t>(t.count));
    for (std::int32_t i = 0; i < t.count; ++i) {
        const script::LabelEntry& entry = t.entries[static_cast<std::size_t>(i)];
        out.push_back({entry.position, entry.name});
    }
    std::stable_sort(out.begin(), out.end(), [](const LabelAt& a, const LabelAt& b) { return a.position < b.position; });
    return out;
}

// Where the old scenario's places are in the new one, which `now` holds
// with its labels.
class PlaceFinder {
public:
    PlaceFinder(const ScriptBuffer& old, std::vector<LabelAt> oldLabels, const Engine& now, bool textGosub)
        : old_(old), oldLabels_(std::move(oldLabels)), now_(now), textGosub_(textGosub) {}

    std::int32_t find(std::int32_t p) const {
        std::optional<std::int32_t> found = sameText(p);
        if (!found) found = sameStatement(p);
        if (!found) found = labelBefore(p);
        return script::skipToStatement(now_.script.buffer, *found);
    }

private:
    // The same file, and every byte of it before the place as it was.
    std::optional<std::int32_t> sameText(std::int32_t p) const {
        script::FileSpan was, is;
        const int file = script::fileAt(old_, p, was);
        if (file < 0 || !script::fileSpan(now_.script.buffer, file, is)) return std::nullopt;
        const std::int32_t offset = p - was.begin;
        if (offset > is.end - is.begin) return std::nullopt;
        if (std::memcmp(old_.bytes.data() + was.begin, now_.script.buffer.bytes.data() + is.begin,
                        static_cast<std::size_t>(offset)) != 0)
            return std::nullopt;
        return is.begin + offset;
    }

    // The label whose section holds `p` in the old scenario.
    const LabelAt* oldLabelOf(std::int32_t p) const {
        auto after = std::upper_bound(oldLabels_.begin(), oldLabels_.end(), p,
                                      [](std::int32_t at, const LabelAt& l) { return at < l.position; });
        return after == oldLabels_.begin() ? nullptr : &*(after - 1);
    }

    // The same label, as many statements after it.
    std::optional<std::int32_t> sameStatement(std::int32_t p) const {
        const LabelAt* label = oldLabelOf(p);
        if (!label) return std::nullopt;
        const std::int32_t start = script::labelPosition(now_, label->name);
        if (start < 0) return std::nullopt;
        std::size_t count = 0;
        for (script::StatementWalk w(old_, label->position, textGosub_); w.next() && w.where() < p;) ++count;
        script::StatementWalk w(now_.script.buffer, start, textGosub_);
        std::int32_t at = start;
        for (std::size_t i = 0; i < count; ++i) {
            if (!w.next()) return std::nullopt;
            at = w.end();
        }
        return at;
    }

    // The label of the section, or the nearest one before it that is still
    // there; *start when none is.
    std::int32_t labelBefore(std::int32_t p) const {
        const LabelAt* label = oldLabelOf(p);
        for (std::size_t i = label ? static_cast<std::size_t>(label - oldLabels_.data()) + 1 : 0; i > 0;) {
            const std::int32_t at = script::labelPosition(now_, oldLabels_[--i].name);
            if (at >= 0) return at;
        }
        return std::max(script::labelPosition(now_, "start"), 0);
    }

    const ScriptBuffer& old_;
    std::vector<LabelAt> oldLabels_;
    const Engine& now_;
    bool textGosub_;
};

// The define block's text: from its label through the line of its `game`,
// or to the next label when it has none there. Its settings are made only
// when the game starts.
std::string_view defineBlock(const Engine& e) {
    const ScriptBuffer& b = e.script.buffer;
    const std::int32_t start = script::labelPosition(e, "define");
    if (start < 0) return {};
    script::StatementWalk w(b, start, false);
    std::int32_t end = start;
    while (w.next()) {
        end = w.end();
        if (script::commandWord(b, w.where()) == "game") break;
    }
    while (script::scriptByte(b, end) != '\n' && script::scriptByte(b, end) != 0) ++end;
    return {reinterpret_cast<const char*>(b.bytes.data()) + start, static_cast<std::size_t>(end - start)};
}

// ";mode800" first in the scenario: the screen's size, decided at the start.
bool mode800(const ScriptBuffer& b) {
    static constexpr std::string_view kMode800 = ";mode800";
    return b.length >= static_cast<std::int32_t>(kMode800.size()) &&
           std::equal(kMode800.begin(), kMode800.end(), b.bytes.begin());
}

// The place in `now` where its start-time settings differ from `was`'s:
// the first byte of the define block that changed, or the scenario's start
// for the screen size; nothing when they are the same.
std::optional<std::int32_t> startSettingsChange(const Engine& was, const Engine& now) {
    if (mode800(was.script.buffer) != mode800(now.script.buffer)) return 0;
    const std::string_view before = defineBlock(was);
    const std::string_view after = defineBlock(now);
    if (before == after) return std::nullopt;
    const auto [a, b] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    const std::int32_t start = std::max(script::labelPosition(now, "define"), 0);
    return start + static_cast<std::int32_t>(b - after.begin());
}

struct Finding {
    std::string place;    // FILE:LINE
    std::string message;  // UTF-8
};

// The first error of a check that keeps the scenario from being taken up.
// A picture or a sound that is not there yet does not: the author may well
// write its line first, and the game stops at it with its box as before.
std::optional<Finding> firstBlockingError(const std::string& findings) {
    static constexpr std::string_view kError = ": error: ";
    std::istringstream in(findings);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(kError);
        if (at == std::string::npos) continue;
        const std::string message = line.substr(at + kError.size());
        if (message.starts_with("ファイル") && message.ends_with("を開けません。")) continue;
        // "velkora: error: ..." names no place: a failure of the whole read.
        std::string place = line.substr(0, at);
        if (place == "velkora") place = "-";
        return Finding{std::move(place), message};
    }
    return std::nullopt;
}

void refuse(Engine& e, const std::string& place, const std::string& message) {
    shell::AuthorState& a = e.shell.author;
    // Whatever was waiting is older than the files: the game goes on as it is.
    a.stagedReady = false;
    a.staged = {};
    shell::trace(e, "reload", "refused " + place + " " + message);
    std::cerr << "velkora: reload refused: " << place << ": " << message << "\n";
    author::showNotice(e, "reload refused: " + place + ": " + message, true);
}

// The define block changed: its settings would need the start again, which
// the author may have now.
void offerRestart(Engine& e, const std::string& place) {
    refuse(e, place, "the define block changed: a restart is needed");
    if (!shell::askYesNo(e, "定義ブロックが変わりました。ゲームを最初から始めますか？", "再読み込み")) return;
    shell::AuthorState& a = e.shell.author;
    a.startPending = true;
    // A new boot cycle, as definereset asks for one; the wait in progress
    // gives way as it does to the menu's reset.
    e.script.bootCycleRequested = true;
    input::requestRestart(e);
}

// Takes up the scenario waiting, at the statement the interpreter is at.
void takeUp(Engine& e) {
    shell::AuthorState& a = e.shell.author;
    a.stagedReady = false;
    const bool textGosub = text::textGosubActive(e);
    std::vector<LabelAt> oldLabels = labelsByPosition(e.script.labels);
    const ScriptBuffer old = std::move(e.script.buffer);
    e.script.buffer = std::move(a.staged);
    a.staged = {};
    script::resetInPlace(e.script.labels);
    script::buildLabelTable(e);
    const PlaceFinder finder(old, std::move(oldLabels), e, textGosub);
    const std::function<std::int32_t(std::int32_t)> map = [&finder](std::int32_t p) { return finder.find(p); };
    e.script.buffer.position = map(old.position);
    script::CallStack& stack = e.script.callStack;
    script::remapStackPositions(std::span(stack.entries).first(static_cast<std::size_t>(stack.depth)), map);
    save::scenarioReplaced(e, map);
    text::scenarioReplaced(e);
    author::scenarioReplaced(e, map);
    e.files.invalidate();
    const std::string place = script::placeName(e.script.buffer, e.script.buffer.position);
    shell::trace(e, "reload", place);
    const std::string label = author::labelOf(e, e.script.buffer.position);
    const std::string said = "the game goes on at " + place + (label.empty() ? "" : " (" + label + ")");
    std::cerr << "velkora: reload: " << said << "\n";
    author::showNotice(e, "reloaded: " + said, false);
}

// --start-at N.txt:LINE: the start of that line; nothing for a label.
std::optional<std::pair<int, int>> fileAndLine(std::string_view at) {
    const std::size_t colon = at.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view file = at.substr(0, colon);
    const std::string_view line = at.substr(colon + 1);
    if (!platform::foldAsciiBytes(file).ends_with(".txt")) return std::nullopt;
    int number = -1, lineNumber = 0;
    const std::string_view digits = file.substr(0, file.size() - 4);
    const auto [p1, e1] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    const auto [p2, e2] = std::from_chars(line.data(), line.data() + line.size(), lineNumber);
    if (e1 != std::errc() || p1 != digits.data() + digits.size() || e2 != std::errc() ||
        p2 != line.data() + line.size() || lineNumber < 1)
        return std::nullopt;
    return std::pair{number, lineNumber};
}

void startAtLine(Engine& e, const std::string& written, int file, int line) {
    const ScriptBuffer& b = e.script.buffer;
    script::FileSpan span;
    if (script::packedScenario(b) || !script::fileSpan(b, file, span))
        shell::reportErrorf(e, "エラー", "--start-at %s: シナリオファイル%d.txtがありません。", written, file);
    std::int32_t at = span.begin;
    for (int l = 1; l < line; ++at) {
        if (at >= span.end) shell::reportErrorf(e, "エラー", "--start-at %s: %d.txtにその行はありません。", written, file);
        if (b.bytes[static_cast<std::size_t>(at)] == '\n') ++l;
    }
    e.script.buffer.position = at;
}

// The variable a preset names: its number, or an alias of one.
std::int32_t presetVariable(Engine& e, const shell::VariablePreset& p) {
    std::int32_t n = -1;
    const auto [end, ec] = std::from_chars(p.name.data(), p.name.data() + p.name.size(), n);
    if (ec != std::errc() || end != p.name.data() + p.name.size()) {
        const std::int32_t* alias = script::findNumAlias(e, platform::foldAsciiBytes(p.name));
        if (!alias) shell::reportErrorf(e, "エラー", "--set: 変数%sはありません。", p.name);
        n = *alias;
    }
    if (n < 0 || n >= script::kVariableCount)
        shell::reportErrorf(e, "エラー", "--set: 変数%sは0～4095の番号ではありません。", p.name);
    return n;
}

void applyPresets(Engine& e) {
    for (const shell::VariablePreset& p : e.shell.author.presets) {
        const std::int32_t n = presetVariable(e, p);
        if (p.text) {
            script::strVar(e, n) = p.value;
        } else {
            std::int32_t v = 0;
            std::from_chars(p.value.data(), p.value.data() + p.value.size(), v);
            script::numVar(e, n) = v;
        }
    }
    script::applyIntLimits(e);
}

}  // namespace

void request(Engine& e) {
    shell::AuthorState& a = e.shell.author;
    // Until the define block has ended there is no run to go on with.
    if (!a.on || !e.script.defineEnded) return;
    e.files.invalidate();
    // The check runs on an engine of its own: nothing of the game changes
    // until the scenario is taken up.
    const std::unique_ptr<platform::Backend> backend = platform::createHeadlessBackend({});
    const std::unique_ptr<Engine> checked = makeEngine(backend.get());
    Engine& c = *checked;
    c.shell.options.headless = true;
    c.shell.options.scenarioUtf8 = e.shell.options.scenarioUtf8;
    if (!script::scenarioPresent(c)) {
        refuse(e, "-", "the game folder holds no scenario");
        return;
    }
    std::ostringstream findings;
    script::checkGame(c, findings);
    if (const std::optional<Finding> error = firstBlockingError(findings.str())) {
        refuse(e, error->place, error->message);
        return;
    }
    if (const std::optional<std::int32_t> changed = startSettingsChange(e, c)) {
        offerRestart(e, script::placeName(c.script.buffer, *changed));
        return;
    }
    a.staged = std::move(c.script.buffer);
    a.stagedReady = true;
    // Said at once: a game that waits for a click takes it up only then.
    shell::trace(e, "reload", "checked");
    author::showNotice(e, "scenario read: taken up at the next statement", false);
}

void newBoot(Engine& e) {
    // The boot reads the files as they are now.
    e.shell.author.stagedReady = false;
    e.shell.author.staged = {};
}

void betweenStatements(Engine& e) {
    if (e.shell.author.stagedReady) takeUp(e);
    author::notePage(e);
}

bool startRun(Engine& e) {
    shell::AuthorState& a = e.shell.author;
    if (!a.startPending) return false;
    a.startPending = false;
    applyPresets(e);
    if (a.startAt.empty()) return false;
    if (const auto fl = fileAndLine(a.startAt)) {
        startAtLine(e, a.startAt, fl->first, fl->second);
    } else {
        std::string_view label = a.startAt;
        if (label.starts_with('*')) label.remove_prefix(1);
        script::findLabel(e, label);
    }
    return true;
}

void tick(Engine& e) {
    shell::AuthorState& a = e.shell.author;
    if (a.watch && a.watch->poll(shell::ticks(e))) request(e);
    author::tick(e);
}

}  // namespace velk::reload
