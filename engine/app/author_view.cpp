// SPDX-License-Identifier: MIT
// The author's view and notice: what they show, and when the window gets
// them anew.
#include "engine/app/author_view.h"

#include <algorithm>
#include <string_view>

#include "engine/app/statements.h"
#include "engine/core/engine.h"
#include "engine/core/menu_bar.h"
#include "engine/core/readers.h"
#include "engine/core/trace.h"
#include "engine/sound/sound.h"
#include "engine/text/click_wait.h"
#include "platform/encoding.h"

namespace velk::author {

namespace {

// A notice stays long enough to be read once the author looks back from the
// editor; a refusal, which names a line to fix, twice as long.
constexpr std::uint32_t kNoticeMs = 5000;
constexpr std::uint32_t kErrorNoticeMs = 10000;
// A statement is shown up to this many bytes: a line of the panel.
constexpr std::size_t kStatementBytes = 60;
// More entries than this on one line of the panel are counted, not listed.
constexpr std::size_t kListedChanges = 12;
// This limit also caps the sounds line, and each of the two lists is cut on its own.
constexpr std::size_t kListedSprites = 12;

shell::AuthorState& state(Engine& e) { return e.shell.author; }

// The first `limit` bytes of a cp932 text, never half a character.
std::string cutCp932(std::string_view text, std::size_t limit) {
    // The walk starts at the front because in cp932 the second byte of a character can have the
    // value of an ASCII letter or of a lead byte, so a cut point can't be judged from the bytes
    // beside it.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = platform::isLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
        // The dots come on top of the limit: with a limit of 3 and two-byte characters, the second
        // character would end at 4, so the result is one character and "...", 5 bytes.
        if (at + n > limit) return std::string(text.substr(0, at)) + "...";
        at += n;
    }
    return std::string(text);
}

std::string statementText(const Engine& e, std::int32_t at) {
    const script::ScriptBuffer& b = e.script.buffer;
    const std::int32_t end = script::statementEnd(b, at, text::textGosubActive(e));
    // Gives an empty text for a position outside the buffer or a statement of no length. Without
    // this the view below could begin before the buffer, or turn a negative length into a huge
    // size.
    if (at < 0 || end <= at || end > b.length) return {};
    const std::string_view bytes(reinterpret_cast<const char*>(b.bytes.data()) + at, static_cast<std::size_t>(end - at));
    // The cut comes before the conversion, as the limit counts cp932 bytes.
    return platform::cp932ToUtf8(cutCp932(bytes, kStatementBytes));
}

std::string place(const Engine& e, std::int32_t p) { return script::placeName(e.script.buffer, p); }

// The stack has two kinds of frame, told apart by the top entry. A negative one closes a frame of
// four entries: the negated position on top, the variable's number at the bottom. Otherwise the
// entry is a return position by itself. With entries 120, 5, 1, 9, -300 the line reads "for %5" at
// the place of 300, then "return to" the place of 120.
std::string stackLine(const Engine& e) {
    const script::CallStack& s = e.script.callStack;
    std::string out = "stack:";
    if (s.depth == 0) return out + " empty";
    const char* between = " ";
    // From the top, as the frames end there (see remapStackPositions).
    for (std::int32_t top = s.depth; top > 0;) {
        // The test for at least four entries below keeps the index top - 4 from going under zero.
        const std::int32_t last = s.entries[static_cast<std::size_t>(top - 1)];
        if (last < 0 && top >= 4) {
            out += between + std::string("for %") + std::to_string(s.entries[static_cast<std::size_t>(top - 4)]) +
                   " at " + place(e, -last);
            top -= 4;
            between = " | ";
        } else {
            out += between + std::string("return to ") + place(e, last);
            top -= 1;
            between = " | ";
        }
    }
    return out;
}

// With 15 items and a limit of 12, the line lists 12 and ends in ", 3 more".
void addList(std::vector<std::string>& lines, const std::string& head, const std::vector<std::string>& items,
             std::size_t listed) {
    std::string line = head;
    if (items.empty()) line += " none";
    for (std::size_t i = 0; i < items.size() && i < listed; ++i) line += (i == 0 ? " " : ", ") + items[i];
    if (items.size() > listed) line += ", " + std::to_string(items.size() - listed) + " more";
    lines.push_back(std::move(line));
}

// Compares the variables with the copies notePage took. The loops run over the copies' sizes, so
// the live tables must be at least as long.
std::vector<std::string> changedVariables(const Engine& e) {
    const shell::AuthorState& a = e.shell.author;
    std::vector<std::string> out;
    for (std::size_t n = 0; n < a.pageNumbers.values.size(); ++n) {
        const std::int32_t was = a.pageNumbers.values[n];
        const std::int32_t now = e.script.numVars.values[n];
        if (was != now)
            out.push_back("%" + std::to_string(n) + "=" + std::to_string(now) + " (was " + std::to_string(was) + ")");
    }
    for (std::size_t n = 0; n < a.pageTexts.values.size(); ++n) {
        // Whole texts are compared but 24 bytes of each are shown, so a change further on lists
        // two values that look alike.
        const std::string& was = a.pageTexts.values[n];
        const std::string& now = e.script.strVars.values[n];
        if (was != now)
            out.push_back("$" + std::to_string(n) + "=\"" + platform::cp932ToUtf8(cutCp932(now, 24)) + "\" (was \"" +
                          platform::cp932ToUtf8(cutCp932(was, 24)) + "\")");
    }
    return out;
}

std::vector<std::string> pictures(const Engine& e) {
    const graphics::SceneContent& scene = e.scene.run;
    std::vector<std::string> out;
    if (!scene.backgroundName.empty()) out.push_back("bg " + platform::cp932ToUtf8(scene.backgroundName));
    // Indexed by the standing picture's slot: a fourth slot in the scene would need a fourth
    // letter here.
    static constexpr const char* kStanding[] = {"l", "c", "r"};
    for (std::size_t i = 0; i < scene.standing.size(); ++i)
        if (!scene.standing[i].name.empty())
            out.push_back(std::string(kStanding[i]) + " " + platform::cp932ToUtf8(scene.standing[i].name));
    for (std::size_t i = 0; i < scene.sprites.size(); ++i) {
        const graphics::Sprite& sp = scene.sprites[i];
        if (sp.name.empty() || !sp.visible) continue;
        out.push_back("sprite " + std::to_string(i) + " " + platform::cp932ToUtf8(cutCp932(sp.name, 40)) + " (" +
                      std::to_string(sp.x) + "," + std::to_string(sp.y) + ")");
    }
    return out;
}

// The sound state keeps names and loop flags, while soundingNow tells what is playing. An entry
// needs both, so a name left behind by a sound that has ended is not listed.
std::vector<std::string> sounds(Engine& e) {
    const sound::SoundState& s = e.sound;
    const sound::Sounding now = sound::soundingNow(e);
    std::vector<std::string> out;
    const auto loop = [](bool loops) { return loops ? " (loop)" : ""; };
    if (now.music && !s.musicName.empty()) out.push_back("music " + platform::cp932ToUtf8(s.musicName) + loop(s.musicLoops));
    if (now.wave && !s.waveName.empty()) out.push_back("wave " + platform::cp932ToUtf8(s.waveName) + loop(s.waveLoops));
    if (now.cd && s.cdTrack >= 0) out.push_back("cd track " + std::to_string(s.cdTrack) + loop(s.cdLoops));
    if (now.compressed && !s.compressedName.empty())
        out.push_back("mp3 " + platform::cp932ToUtf8(s.compressedName) + loop(s.compressedLoops));
    for (std::size_t i = 0; i < now.channels.size(); ++i)
        if (!now.channels[i].empty())
            out.push_back("channel " + std::to_string(i) + " " + platform::cp932ToUtf8(now.channels[i]) + loop(s.channels[i].loop));
    return out;
}

// The window gets the notice and the view when they differ from what it
// shows; the trace says what the view shows.
void show(Engine& e) {
    shell::AuthorState& a = state(e);
    platform::AuthorView view;
    view.notice = a.notice;
    view.noticeIsError = a.noticeIsError;
    // With the view off the panel stays empty, which differs from a panel shown before and so
    // reaches the window as its removal.
    if (a.viewShown) view.panel = viewLines(e);
    // The timer comes through here on every tick; this return spares the window and the trace when
    // nothing has changed.
    if (view == a.shown) return;
    // A change of the notice alone is not traced, nor is the panel's going away.
    if (view.panel != a.shown.panel && !view.panel.empty()) {
        std::string joined;
        for (const std::string& line : view.panel) joined += (joined.empty() ? "" : "\n") + line;
        shell::trace(e, "view", joined);
    }
    a.shown = view;
    e.backend->showAuthorView(view);
}

}  // namespace

void noteStatement(Engine& e) {
    shell::AuthorState& a = state(e);
    // Text marks that a new page is due even if its own page wait empties the window before
    // notePage looks at it.
    if (!script::isCommandStart(script::currentByte(e))) a.pageBegins = true;
    // The position is stored in a ring: once it is full, the oldest statement is overwritten.
    a.recent[a.recentNext] = e.script.buffer.position;
    a.recentNext = (a.recentNext + 1) % a.recent.size();
    a.recentCount = std::min(a.recentCount + 1, a.recent.size());
}

void notePage(Engine& e) {
    shell::AuthorState& a = state(e);
    // A page begins at the first statement that finds the window empty
    // after text: text that stayed, or text that ended with its page wait.
    if (e.text.window.column != 0 || e.text.window.row != 0) {
        a.pageBegins = true;
        return;
    }
    if (!a.pageBegins) return;
    // Cleared so that later statements on the still empty window don't renew the copies; what they
    // change counts as changed on this page.
    a.pageBegins = false;
    a.pageNumbers = e.script.numVars;
    a.pageTexts = e.script.strVars;
}

void scenarioReplaced(Engine& e, const std::function<std::int32_t(std::int32_t)>& map) {
    shell::AuthorState& a = state(e);
    // The first recentCount slots are the used ones as long as the ring is filled from slot 0. The
    // page's copies hold values, not positions, and stay as they are.
    for (std::size_t i = 0; i < a.recentCount; ++i) a.recent[i] = map(a.recent[i]);
}

void showNotice(Engine& e, std::string text, bool error) {
    shell::AuthorState& a = state(e);
    a.notice = std::move(text);
    a.noticeIsError = error;
    // A new notice replaces the one before it and starts its own time.
    a.noticeUntil = shell::ticks(e) + (error ? kErrorNoticeMs : kNoticeMs);
    show(e);
}

void toggleView(Engine& e) {
    shell::AuthorState& a = state(e);
    a.viewShown = !a.viewShown;
    shell::refreshMenuBar(e);
    show(e);
}

void tick(Engine& e) {
    shell::AuthorState& a = state(e);
    // The signed difference holds when the tick count wraps. A notice set 256 ms before the wrap
    // ends at tick 4744; 128 ms later the difference is -4872 and it stays, where a plain
    // comparison would drop it at once.
    if (!a.notice.empty() && static_cast<std::int32_t>(shell::ticks(e) - a.noticeUntil) >= 0) a.notice.clear();
    show(e);
}

std::vector<std::string> viewLines(Engine& e) {
    const shell::AuthorState& a = e.shell.author;
    const std::int32_t p = e.script.buffer.position;
    std::vector<std::string> lines;
    lines.push_back("at " + place(e, p) + " " + labelOf(e, p));
    lines.push_back(stackLine(e));
    lines.push_back("last statements:");
    for (std::size_t i = 0; i < a.recentCount; ++i) {
        // Newest first. The ring's size is added before subtracting so that the unsigned index
        // can't fall below zero: in a ring of 8 with the next slot 2, i = 3 gives slot 6.
        const std::int32_t at = a.recent[(a.recentNext + a.recent.size() - 1 - i) % a.recent.size()];
        lines.push_back("  " + place(e, at) + "  " + statementText(e, at));
    }
    addList(lines, "changed on this page:", changedVariables(e), kListedChanges);
    addList(lines, "pictures:", pictures(e), kListedSprites);
    addList(lines, "sounds:", sounds(e), kListedSprites);
    return lines;
}

// The label with the last position at or before `p`.
std::string labelOf(const Engine& e, std::int32_t p) {
    // The whole table is searched, so its order doesn't matter: with labels at 40, 10 and 90,
    // position 60 gives the one at 40. Of labels at the same position, the first in the table
    // wins.
    const script::LabelTable& t = e.script.labels;
    const script::LabelEntry* best = nullptr;
    for (std::int32_t i = 0; i < t.count; ++i) {
        const script::LabelEntry& entry = t.entries[static_cast<std::size_t>(i)];
        if (entry.position <= p && (!best || entry.position > best->position)) best = &entry;
    }
    return best ? "*" + platform::cp932ToUtf8(best->name) : std::string();
}

}  // namespace velk::author
