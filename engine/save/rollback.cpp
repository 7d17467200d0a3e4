// SPDX-License-Identifier: MIT
// The checkpoints of the way back: what they keep, how they come back, the
// history within its budget, and the player's requests the waits carry out.
#include "engine/save/rollback.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/player_input.h"
#include "engine/core/trace.h"
#include "engine/graphics/graphics.h"
#include "engine/save/rollback_store.h"
#include "engine/save/save.h"
#include "engine/sound/sound.h"
#include "engine/text/click_wait.h"
#include "engine/text/scene_link.h"
#include "engine/text/speech.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "platform/files.h"

namespace velk::save {

namespace {

// Sorted: the interpreter asks before every command.
constexpr std::array<std::string_view, 10> kWaitingCommands{
    "btnwait", "btnwait2", "click", "clickpos", "select", "selectbtnwait", "selgosub", "selnum", "tbtnwait", "textbtnwait",
};

RollbackState& rollback(Engine& e) { return e.save.rollback; }
const RollbackState& rollback(const Engine& e) { return e.save.rollback; }

// FNV-1a, 64 bits: the text log's bytes, to know a checkpoint's log again.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t fnvStep(std::uint64_t h, std::uint8_t b) { return (h ^ b) * kFnvPrime; }

std::uint64_t logHash(const text::TextLog& log, std::size_t length) {
    std::uint64_t h = kFnvOffset;
    for (std::size_t i = 0; i < length; ++i) h = fnvStep(h, log.buffer[i]);
    return h;
}

PlaneView coverageView(const text::CoverageMap& c) {
    if (c.bytes.empty()) return {};
    return bottomUpPlane<const std::uint8_t>(c.bytes.data(), c.width, c.height, 1, c.width);
}

MutablePlane coveragePlane(text::CoverageMap& c) {
    if (c.bytes.empty()) return {};
    return bottomUpPlane<std::uint8_t>(c.bytes.data(), c.width, c.height, 1, c.width);
}

// --- the pictures of the slots ---

// A picture the scene or the text window keeps, with the tag that makes it.
struct Slot {
    picture::Surface& surface;
    std::string tag;
};

// Every slot in a fixed order: three standing pictures, 256 sprites, the
// button base image, the window image and the two click cursors.
std::vector<Slot> slotsOf(Engine& e) {
    std::vector<Slot> slots;
    slots.reserve(graphics::kStandingCount + graphics::kSpriteCount + 4);
    for (graphics::StandingPicture& p : e.scene.run.standing) slots.push_back({p.surface, p.name});
    for (graphics::Sprite& sp : e.scene.run.sprites) slots.push_back({sp.surface, sp.name});
    slots.push_back({e.extras.buttonBaseImage, e.extras.buttonBaseName});
    text::TextWindow& tw = e.text.window;
    slots.push_back({tw.windowImage, tw.windowImage.name});
    for (text::ClickCursor& c : e.text.waits.cursors) slots.push_back({c.image, c.tag});
    return slots;
}

// The picture is the one its tag loads: the tag makes it again.
bool madeByTag(const Slot& s) {
    if (s.tag.empty() || s.surface.name.empty()) return false;
    return s.surface.name == s.tag || s.surface.name == graphics::jpegRetryName(s.tag);
}

bool sameSurface(const picture::Surface& a, const picture::Surface& b) {
    return a.width == b.width && a.height == b.height && a.bitCount == b.bitCount && a.bits == b.bits &&
           a.colorTable == b.colorTable && a.transMode == b.transMode && a.cells == b.cells;
}

// The drawing settings of a picture that come back with its tag's picture.
void surfaceFields(SaveStream& io, picture::Surface& s, std::uint32_t now) {
    io.value(s.cell);
    io.value(s.cellStep);
    io.value(s.alpha);
    // The cell's age rather than the clock's time: the clock has run on
    // when the checkpoint comes back.
    std::int32_t age = static_cast<std::int32_t>(now - s.lastCellTime);
    io.integer(age);
    if (io.reading()) s.lastCellTime = now - static_cast<std::uint32_t>(age);
}

// --- the fields of the state beyond the save file's ---

std::size_t arrayBytes(const Engine& e) {
    std::size_t n = 0;
    const script::ArrayTable& t = e.script.arrays;
    for (std::int32_t a = 0; a < t.count; ++a) n += t.arrays[static_cast<std::size_t>(a)].elements.size() * 4;
    return n;
}

// Before the save file's fields: the arrays' shapes, which its field 73
// reads the elements by.
void arrayShapes(Engine& e, SaveStream& io) {
    script::ArrayTable& t = e.script.arrays;
    io.integer(t.count);
    if (io.reading()) t.count = std::clamp(t.count, 0, script::kMaxArrays);
    for (std::int32_t a = 0; a < t.count; ++a) {
        script::ArrayRecord& r = t.arrays[static_cast<std::size_t>(a)];
        io.integer(r.number);
        io.value(r.dimensions);
        if (io.reading()) r.dimensions = std::min(r.dimensions, script::kMaxArrayDimensions);
        for (std::size_t d = 0; d < r.dimensions; ++d) io.integer(r.maxima[d]);
        std::int32_t elements = static_cast<std::int32_t>(r.elements.size());
        io.integer(elements);
        if (io.reading())
            r.elements.resize(std::min(static_cast<std::size_t>(std::max(elements, 0)), script::kMaxArrayElements));
    }
}

template <std::size_t N>
void stringArray(SaveStream& io, std::array<std::string, N>& a, int count) {
    for (int i = 0; i < count && static_cast<std::size_t>(i) < N; ++i) io.string(a[static_cast<std::size_t>(i)]);
}

void count(SaveStream& io, int& n, int most) {
    io.value(n);
    if (io.reading()) n = std::clamp(n, 0, most);
}

// After the save file's fields: the rest of a run's state, the way in and
// out of the middle of a page.
void runFields(Engine& e, SaveStream& io, std::uint32_t now) {
    script::CallStack& stack = e.script.callStack;
    io.integer(stack.depth);
    if (io.reading()) stack.depth = std::clamp(stack.depth, 0, script::kCallStackSize);
    for (std::int32_t i = 0; i < stack.depth; ++i) io.integer(stack.entries[static_cast<std::size_t>(i)]);
    io.value(e.script.randomState);

    text::TextWindow& tw = e.text.window;
    io.value(tw.column);
    io.value(tw.row);
    io.value(tw.shown);
    io.value(tw.inComposition);
    io.string(tw.faceInUse);
    io.value(tw.charactersInLine);
    count(io, tw.linkCount, text::kMaxLinks);
    io.value(tw.linkOpen);
    for (int i = 0; i < tw.linkCount + (tw.linkOpen ? 1 : 0) && i < text::kMaxLinks; ++i) {
        text::LinkArea& l = tw.links[static_cast<std::size_t>(i)];
        io.value(l.number);
        io.value(l.x);
        io.value(l.y);
        io.value(l.endX);
    }
    io.value(e.text.coverage.inkTop);
    io.value(e.text.coverage.inkBottom);

    text::WaitState& w = e.text.waits;
    io.value(w.inTextGosub);
    io.string(w.clickTrapLabel);
    io.string(w.timerTrapLabel);
    io.value(w.timerTrapActive);
    io.value(w.absoluteCursors);
    io.value(w.interruptedKind);
    io.value(w.autoClickDelay);
    io.value(w.textGosubKind);
    io.value(w.textGosubAtLineEnd);
    io.value(w.clickTrapRightClick);
    io.value(w.clickTrapSkip);
    io.value(w.clickTrapState);
    // Times as what is left of them or since them: the clock has run on.
    std::int32_t deadline = static_cast<std::int32_t>(w.timerTrapDeadline - now);
    io.integer(deadline);
    io.value(w.timerTrapState);
    std::int32_t sinceBase = static_cast<std::int32_t>(now - w.timerBase);
    io.integer(sinceBase);
    if (io.reading()) {
        w.timerTrapDeadline = now + static_cast<std::uint32_t>(deadline);
        w.timerBase = now - static_cast<std::uint32_t>(sinceBase);
    }
    bool autoClick = e.input.autoClick;
    io.value(autoClick);
    if (io.reading()) input::setAutoClick(e, autoClick);

    text::ChoiceList& choices = e.text.choices;
    count(io, choices.count, text::kMaxChoices);
    stringArray(io, choices.texts, choices.count);
    stringArray(io, choices.labels, choices.count);
    count(io, choices.customCount, text::kMaxChoices);
    stringArray(io, choices.customTexts, choices.customCount);

    text::TextLog& log = e.text.log;
    std::string contents(reinterpret_cast<const char*>(log.buffer.data()), log.writePosition);
    io.string(contents);
    io.value(log.lastWasMarker);
    if (io.reading()) {
        log.buffer.fill(' ');
        log.buffer[text::kTextLogBytes] = 0;
        const std::size_t n = std::min(contents.size(), text::kTextLogBytes);
        std::copy_n(contents.begin(), n, log.buffer.begin());
        log.writePosition = n;
    }

    text::ButtonState& b = e.text.buttons;
    count(io, b.count, text::kMaxButtons);
    for (int i = 0; i < b.count; ++i) {
        text::Button& k = b.list[static_cast<std::size_t>(i)];
        io.integer(k.number);
        io.value(k.x);
        io.value(k.y);
        io.value(k.width);
        io.value(k.height);
        io.value(k.kind);
        io.value(k.sourceX);
        io.value(k.sourceY);
        io.value(k.sprite);
        io.string(k.program);
        io.value(k.choice);
    }
    text::ButtonSettings& set = b.settings;
    io.integer(set.maskThreshold);
    io.integer(set.areaLine);
    io.integer(set.timeoutMs);
    io.value(set.timeoutWaitsVoice);
    io.string(set.extendedDefault);
    io.value(set.downMode);
    bool escape = set.escapeTarget.has_value();
    std::array<int, 2> target = set.escapeTarget.value_or(std::array<int, 2>{});
    io.value(escape);
    io.value(target[0]);
    io.value(target[1]);
    if (io.reading()) set.escapeTarget = escape ? std::optional(target) : std::nullopt;
    io.value(set.spaceAsClick);
    io.value(set.transparentHit);
    io.value(set.reportPageUp);
    io.value(set.reportEnter);
    io.value(set.reportTab);
    io.value(set.reportFunction);
    io.value(set.reportCursor);
    io.integer(b.lastWaitMs);

    graphics::Rect& dirty = e.scene.run.dirty;
    io.value(dirty.left);
    io.value(dirty.top);
    io.value(dirty.right);
    io.value(dirty.bottom);
    io.value(e.screen.windowFrameDrawnOn);
}

// Last: the cells and settings of the pictures, which go back over the
// pictures once they are loaded.
void slotFields(Engine& e, SaveStream& io, std::uint32_t now) {
    for (Slot& s : slotsOf(e)) surfaceFields(io, s.surface, now);
}

// The save point as the game had it: its bytes and how far it was taken.
std::vector<std::uint8_t> savePointBytes(const Engine& e) {
    const SaveState& s = e.save;
    std::vector<std::uint8_t> out;
    SaveStream io = SaveStream::writer(out);
    bool taken = s.pointTaken, finished = s.pointFinished;
    std::int32_t position = s.pointPosition;
    io.value(taken);
    io.value(finished);
    io.integer(position);
    out.resize(io.size());
    out.insert(out.end(), s.point.begin(), s.point.begin() + static_cast<std::ptrdiff_t>(s.pointSize));
    return out;
}

void putSavePointBack(Engine& e, const std::vector<std::uint8_t>& bytes) {
    SaveState& s = e.save;
    constexpr std::size_t kHeader = 12;  // three 4-byte fields
    SaveStream io = SaveStream::reader(bytes);
    io.value(s.pointTaken);
    io.value(s.pointFinished);
    io.integer(s.pointPosition);
    const std::size_t size = bytes.size() >= kHeader ? bytes.size() - kHeader : 0;
    if (s.point.size() < size) s.point.resize(size);
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(kHeader, bytes.size())), bytes.end(), s.point.begin());
    s.pointSize = size;
}

// --- capture ---

// The state a checkpoint cannot hold: saving is off (saveoff, a text or
// custom selection's routine), a menu or a movie has the screen, or the
// arrays alone would pass a checkpoint's share of the budget.
bool capturable(const Engine& e) {
    // No checkpoint may take more than a hundredth of the budget in
    // arrays, so that a hundred of the largest still fit.
    return e.save.savingAllowed && !e.text.choiceSettings.menuActive && !e.video.playing && !e.text.lookback.viewerActive &&
           arrayBytes(e) < rollbackBudget(e) / 100;
}

bool colourBackground(const std::string& name, std::uint32_t& colour) {
    if (name.empty() || name == "black") {
        colour = 0x000000;
        return true;
    }
    if (name == "white") {
        colour = 0xFFFFFF;
        return true;
    }
    if (name.size() != 7 || name[0] != '#') return false;
    colour = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = name[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 0;
        colour = colour << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// The background is what its name makes: a colour, or the picture loaded at
// the screen's size.
bool backgroundMadeByName(const Engine& e) {
    const picture::Surface& bg = e.screen.backgroundSurface;
    const std::string& name = e.scene.run.backgroundName;
    if (bg.width != e.shell.screenWidth || bg.height != e.shell.screenHeight || bg.bitCount != 24) return false;
    std::uint32_t colour = 0;
    if (colourBackground(name, colour)) {
        // Every row the colour's row (a tool may have drawn on it).
        std::vector<std::uint8_t> row(static_cast<std::size_t>(bg.width) * 3);
        for (std::size_t i = 0; i < row.size(); i += 3) {
            row[i] = static_cast<std::uint8_t>(colour);
            row[i + 1] = static_cast<std::uint8_t>(colour >> 8);
            row[i + 2] = static_cast<std::uint8_t>(colour >> 16);
        }
        for (int y = 0; y < bg.height; ++y)
            if (std::memcmp(bg.pixel(0, y), row.data(), row.size()) != 0) return false;
        return true;
    }
    return !bg.name.empty() && (bg.name == name || bg.name == graphics::jpegRetryName(name));
}

Checkpoint capture(Engine& e, Packer& packer) {
    RollbackState& rb = rollback(e);
    // What the checkpoint before left to compress (no idle time came) is
    // done first, the quick way: at most one checkpoint's tiles wait
    // uncompressed.
    packer.packPending(PackEffort::Quick);
    const std::uint32_t now = shell::ticks(e);
    const std::size_t before = rb.count->bytes;
    Checkpoint cp;
    std::vector<std::uint8_t> bytes;
    {
        SaveState& s = e.save;
        for (std::size_t i = 0; i < s.standingCells.size(); ++i) s.standingCells[i] = e.scene.run.standing[i].surface.cell;
        for (std::size_t i = 0; i < s.spriteCells.size(); ++i) s.spriteCells[i] = e.scene.run.sprites[i].surface.cell;
        SaveStream io = SaveStream::writer(bytes);
        arrayShapes(e, io);
        serializeState(e, io);
        runFields(e, io, now);
        slotFields(e, io, now);
        bytes.resize(io.size());
    }
    cp.state = packer.packLater(bytes, rb.count);
    cp.stateSize = bytes.size();

    std::vector<std::uint8_t> point = savePointBytes(e);
    cp.savePointSize = point.size();
    if (rb.lastSavePoint && rb.lastSavePointRaw == point) {
        cp.savePoint = rb.lastSavePoint;
    } else {
        cp.savePoint = packer.pack(point, rb.count);
        rb.lastSavePoint = cp.savePoint;
        rb.lastSavePointRaw = std::move(point);
    }

    graphics::Screen& screen = e.screen;
    cp.screen = storePlane(packer, viewOf(screen.screenSurface), rb.lastScreen, nullptr, rb.count);
    cp.window = storePlane(packer, viewOf(screen.windowSurface), rb.lastWindow, &rb.lastScreen, rb.count);
    if (screen.windowFrameDrawnOn)
        cp.frame = storePlane(packer, viewOf(screen.windowFrame), rb.lastFrame, &rb.lastWindow, rb.count);
    cp.layer = storePlane(packer, viewOf(e.text.layer), rb.lastLayer, nullptr, rb.count);
    cp.coverage = storePlane(packer, coverageView(e.text.coverage), rb.lastCoverage, nullptr, rb.count);
    if (!backgroundMadeByName(e))
        cp.background = storePlane(packer, viewOf(screen.backgroundSurface), rb.lastBackground, nullptr, rb.count);

    const std::vector<Slot> slots = slotsOf(e);
    std::vector<std::pair<int, StoredSurfaceRef>> drawn;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Slot& s = slots[i];
        if (s.surface.empty() || madeByTag(s)) continue;
        const int slot = static_cast<int>(i);
        StoredSurfaceRef ref;
        for (const auto& [n, last] : rb.lastSurfaces)
            if (n == slot && sameSurface(last->surface, s.surface)) ref = last;
        if (!ref) ref = std::make_shared<const StoredSurface>(s.surface, rb.count);
        drawn.emplace_back(slot, std::move(ref));
    }
    cp.surfaces = drawn;
    rb.lastSurfaces = std::move(drawn);

    cp.sounds = sound::playingSounds(e);
    cp.logLength = e.text.log.writePosition;
    cp.logHash = logHash(e.text.log, cp.logLength);

    cp.ownBytes = sizeof(Checkpoint) + cp.rest.capacity() + planeOverhead(cp.screen) + planeOverhead(cp.window) +
                  planeOverhead(cp.frame) + planeOverhead(cp.layer) + planeOverhead(cp.coverage) +
                  planeOverhead(cp.background) + cp.surfaces.capacity() * sizeof(cp.surfaces[0]) +
                  cp.sounds.capacity() * sizeof(PlayingSound);
    for (const PlayingSound& p : cp.sounds) cp.ownBytes += p.name.capacity();
    rb.lastCaptureBytes = cp.ownBytes + (rb.count->bytes - before);
    return cp;
}

// --- the history ---

Packer& packerOf(RollbackState& rb) {
    if (!rb.packer) rb.packer.reset(new Packer());
    return *rb.packer;
}

void dropOldest(RollbackState& rb) {
    rb.recordBytes -= rb.history.front().ownBytes;
    rb.history.pop_front();
    const auto shift = [](std::optional<std::size_t>& i) {
        if (!i) return;
        if (*i == 0)
            i.reset();
        else
            --*i;
    };
    shift(rb.current);
    shift(rb.at);
    shift(rb.resuming);
}

// The wait has no checkpoint and none before it can be gone back to.
void barrier(Engine& e) {
    forgetHistory(e);
    rollback(e).barrier = true;
}

void push(Engine& e, Checkpoint cp) {
    RollbackState& rb = rollback(e);
    // Played on from a checkpoint gone back to: the way forward from it is
    // another play's, and goes.
    if (rb.at)
        while (rb.history.size() > *rb.at + 1) {
            rb.recordBytes -= rb.history.back().ownBytes;
            rb.history.pop_back();
        }
    rb.recordBytes += cp.ownBytes;
    rb.history.push_back(std::move(cp));
    rb.at = rb.current = rb.history.size() - 1;
    const std::size_t budget = rollbackBudget(e);
    // Over the budget, the new checkpoint is first counted as it will be kept.
    if (historyBytes(e) > budget) packerOf(rb).packPending(PackEffort::Quick);
    while (rb.history.size() > 1 && (historyBytes(e) > budget || rb.history.size() > kMaxCheckpoints)) dropOldest(rb);
    // A checkpoint that alone passes the budget (pictures drawn on, page
    // after page, each kept whole) is not kept either: the budget holds
    // whatever the game does.
    if (historyBytes(e) > budget) barrier(e);
}

// --- putting a checkpoint back ---

// The pictures of the slots, their tags (`shown`: what the pictures held
// before the state came back) now the checkpoint's.
void putSlotsBack(Engine& e, const Checkpoint& cp, const std::vector<std::string>& shown) {
    std::vector<Slot> slots = slotsOf(e);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        const auto stored = std::find_if(cp.surfaces.begin(), cp.surfaces.end(),
                                         [&](const auto& p) { return p.first == static_cast<int>(i); });
        if (stored != cp.surfaces.end()) {
            s.surface = stored->second->surface;
            continue;
        }
        const std::string tag = s.tag;  // the window image's tag is its own name
        const std::string& held = shown[i];
        if (!tag.empty() && !s.surface.empty() && (held == tag || held == graphics::jpegRetryName(tag))) {
            s.surface.name = held;  // the picture shown now is the one
            continue;
        }
        s.surface.reset();
        if (!tag.empty()) graphics::loadImageJpegRetry(e, s.surface, tag);
    }
}

}  // namespace

bool waitsForPlayer(std::string_view command) {
    return std::binary_search(kWaitingCommands.begin(), kWaitingCommands.end(), command);
}

void beforeWaitingCommand(Engine& e, std::int32_t statementStart) {
    RollbackState& rb = rollback(e);
    rb.pending.reset();
    rb.pendingBarrier = false;
    rb.pendingPosition = statementStart;
    if (script::checking(e)) return;
    // Going back to this command: its checkpoint is the one gone back to.
    if (rb.resuming && rb.history[*rb.resuming].resume == Resume::Statement &&
        rb.history[*rb.resuming].position == statementStart)
        return;
    if (!capturable(e)) {
        rb.pendingBarrier = true;
        return;
    }
    Checkpoint cp = capture(e, packerOf(rb));
    cp.resume = Resume::Statement;
    cp.position = statementStart;
    rb.pending = std::move(cp);
}

void waitBegins(Engine& e, const TextWaitPoint* text) {
    if (script::checking(e)) return;
    RollbackState& rb = rollback(e);
    rb.current.reset();
    rb.barrier = false;
    const std::optional<std::size_t> resuming = std::exchange(rb.resuming, std::nullopt);
    if (text) {
        rb.pending.reset();
        rb.pendingBarrier = false;
        const Resume kind = text->page ? Resume::PageWait : Resume::ClickWait;
        const std::int32_t position = e.script.buffer.position;
        if (resuming) {
            const Checkpoint& cp = rb.history[*resuming];
            if (cp.resume == kind && cp.position == position && cp.rest == text->rest) {
                rb.current = rb.at = resuming;
                return;
            }
        }
        if (!capturable(e)) return barrier(e);
        // Skipping passes the waits without the player: they are not kept.
        if (e.input.skipMode || input::ctrlSkipHeld(e)) return;
        Checkpoint cp = capture(e, packerOf(rb));
        cp.resume = kind;
        cp.position = position;
        cp.rest = std::string(text->rest);
        cp.walkColor = text->walkColor;
        cp.ownBytes += cp.rest.capacity();
        push(e, std::move(cp));
        return;
    }
    std::optional<Checkpoint> pending = std::exchange(rb.pending, std::nullopt);
    const bool pendingBarrier = std::exchange(rb.pendingBarrier, false);
    if (resuming) {
        const Checkpoint& cp = rb.history[*resuming];
        if (cp.resume == Resume::Statement && cp.position == rb.pendingPosition) {
            rb.current = rb.at = resuming;
            return;
        }
    }
    if (pendingBarrier) return barrier(e);
    if (pending) push(e, std::move(*pending));
}

void requestRollback(Engine& e, RollbackRequest request) { rollback(e).request = request; }

namespace {

// The latest checkpoint whose page is page n back in the log now: its log
// is the beginning of today's, and n page markers were written after it.
std::optional<std::size_t> checkpointOfPage(const Engine& e, int n) {
    const RollbackState& rb = rollback(e);
    const text::TextLog& log = e.text.log;
    const std::size_t length = log.writePosition;
    // The hash of every beginning of the log, and the markers after it.
    std::vector<std::uint64_t> prefix(length + 1);
    std::vector<int> markersAfter(length + 1, 0);
    prefix[0] = kFnvOffset;
    for (std::size_t i = 0; i < length; ++i) prefix[i + 1] = fnvStep(prefix[i], log.buffer[i]);
    for (std::size_t i = length; i-- > 0;) markersAfter[i] = markersAfter[i + 1] + (log.buffer[i] == text::kPageMarker);
    for (std::size_t i = rb.history.size(); i-- > 0;) {
        const Checkpoint& cp = rb.history[i];
        if (cp.logLength > length || prefix[cp.logLength] != cp.logHash) continue;
        if (markersAfter[cp.logLength] == n) return i;
    }
    return std::nullopt;
}

void refuse(Engine& e, const char* why) { shell::showNotice(e, why); }

// Where the right-click menu's save and load work: a click or page wait or
// a selection at which a right click reaches the menu.
bool savePlace(const Engine& e, WaitPlace place) {
    if (place != WaitPlace::Click && place != WaitPlace::Selection) return false;
    return e.text.waits.rightClickAllowed && e.save.rightClickMode != RightClickMode::Nothing &&
           !e.text.choiceSettings.menuActive;
}

[[noreturn]] void jumpTo(std::size_t index) { throw RollbackJump{index}; }

// A load from a side file: the wait gives way to the loaded page.
void loadSide(Engine& e, const char* file, const char* traced, const char* missing, const char* done) {
    if (!platform::isPlayerFile(playerFile(e, file))) return refuse(e, missing);
    input::stopSkipAndAuto(e);
    loadFromFile(e, file, traced, "");
    shell::showNotice(e, done);
    throw RollbackJump{kLoadedJump};
}

}  // namespace

void serveRollback(Engine& e, WaitPlace place, int shownLogPage) {
    RollbackState& rb = rollback(e);
    const RollbackRequest request = std::exchange(rb.request, RollbackRequest::None);
    if (request == RollbackRequest::None || script::checking(e)) return;
    const bool inLog = place == WaitPlace::TextLog;
    switch (request) {
        case RollbackRequest::None: return;
        case RollbackRequest::Back:
        case RollbackRequest::Scene: {
            // In the text log both go to the page it shows.
            if (inLog) {
                if (const std::optional<std::size_t> i = checkpointOfPage(e, shownLogPage)) jumpTo(*i);
                return refuse(e, "この場面には戻れません");
            }
            if (request == RollbackRequest::Scene) return refuse(e, "テキストログで戻る場面を表示してください");
            if (rb.barrier || rb.history.empty() || (!rb.current && !rb.at)) return refuse(e, "ここからは戻れません");
            // A wait passed without a checkpoint (skipping) goes back to the last one.
            if (!rb.current) jumpTo(*rb.at);
            if (*rb.current == 0) return refuse(e, "これより前には戻れません");
            jumpTo(*rb.current - 1);
        }
        case RollbackRequest::Forward:
            if (rb.current && *rb.current + 1 < rb.history.size()) jumpTo(*rb.current + 1);
            return refuse(e, "これより先には進めません");
        case RollbackRequest::QuickSave:
            if (!savePlace(e, place)) return refuse(e, "ここではセーブできません");
            if (saveToFile(e, kQuickSaveFile, "quicksave", "", true)) shell::showNotice(e, "クイックセーブしました");
            return;
        case RollbackRequest::QuickLoad:
            if (!savePlace(e, place)) return refuse(e, "ここではロードできません");
            return loadSide(e, kQuickSaveFile, "quickload", "クイックセーブがありません", "クイックロードしました");
        case RollbackRequest::Continue:
            if (!savePlace(e, place)) return refuse(e, "ここではロードできません");
            return loadSide(e, kContinueFile, "continue", "続きのデータがありません", "前回の続きから始めます");
    }
}

std::optional<Resumed> takeRollbackJump(Engine& e, const RollbackJump& jump) {
    if (jump.index == kLoadedJump) return std::nullopt;
    RollbackState& rb = rollback(e);
    VELK_ASSERT(jump.index < rb.history.size());
    const Checkpoint cp = rb.history[jump.index];
    Packer& packer = packerOf(rb);
    const std::uint32_t now = shell::ticks(e);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> point;
    if (!packer.unpack(*cp.state, bytes, cp.stateSize) || !packer.unpack(*cp.savePoint, point, cp.savePointSize))
        shell::reportErrorf(e, "エラー", "巻き戻しの記録が壊れています。");

    input::stopSkipAndAuto(e);
    input::dropClicks(e);
    text::hush(e);

    // The text layers at the screen's size (their pixels come back below,
    // their ink rows with the state).
    text::clearTextLayers(e);
    // What the pictures hold now: one that is what the checkpoint's tag
    // makes stays.
    std::vector<std::string> shown;
    for (const Slot& s : slotsOf(e)) shown.push_back(s.surface.name);
    // The state, with the player's own choice of speed kept.
    const int speed = e.input.textSpeedIndex;
    SaveStream io = SaveStream::reader(bytes);
    arrayShapes(e, io);
    serializeState(e, io);
    runFields(e, io, now);
    input::setTextSpeed(e, speed);
    text::syncTextSpriteFont(e);

    // The pictures: what their tags make is loaded again (a missing file
    // gives the blank placeholder, as a load does), the rest was kept.
    const bool wasResetting = std::exchange(e.images.settings.resetInProgress, true);
    graphics::Screen& screen = e.screen;
    if (cp.background.present()) {
        screen.backgroundSurface.reset();
        screen.backgroundSurface.create(cp.background.width, cp.background.height);
        loadPlane(packer, cp.background, planeOf(screen.backgroundSurface));
        screen.backgroundSurface.transMode = picture::TransMode::copy;
    } else {
        const std::string& name = e.scene.run.backgroundName;
        const picture::Surface& bg = screen.backgroundSurface;
        const bool same = !bg.name.empty() && (bg.name == name || bg.name == graphics::jpegRetryName(name)) &&
                          bg.width == e.shell.screenWidth && bg.height == e.shell.screenHeight;
        if (!same) graphics::setBackgroundByName(e, name);
    }
    putSlotsBack(e, cp, shown);
    e.images.settings.resetInProgress = wasResetting;
    slotFields(e, io, now);
    for (Slot& s : slotsOf(e))
        if (!s.surface.empty()) s.surface.cell = std::clamp(s.surface.cell, 0, std::max(s.surface.cells - 1, 0));

    loadPlane(packer, cp.layer, planeOf(e.text.layer));
    loadPlane(packer, cp.coverage, coveragePlane(e.text.coverage));
    loadPlane(packer, cp.screen, planeOf(screen.screenSurface));
    loadPlane(packer, cp.window, planeOf(screen.windowSurface));
    if (cp.frame.present()) {
        screen.windowFrame.create(cp.frame.width, cp.frame.height);
        loadPlane(packer, cp.frame, planeOf(screen.windowFrame));
    }
    shell::present(e, screen.windowFrameDrawnOn ? screen.windowFrame : screen.windowSurface);

    sound::restorePlayingSounds(e, cp.sounds);
    putSavePointBack(e, point);

    // Nothing of the wait that was left stays (the menu's and the text
    // log's flags went with them as the stack unwound).
    text::abandonWaits(e);
    e.script.buffer.position = cp.position;

    rb.pending.reset();
    rb.pendingBarrier = false;
    rb.current = rb.at = jump.index;
    rb.resuming = jump.index;
    rb.barrier = false;
    shell::trace(e, "rollback", std::to_string(rb.history.size() - 1 - jump.index));
    if (cp.resume == Resume::Statement) return std::nullopt;
    Resumed r;
    r.text = true;
    r.page = cp.resume == Resume::PageWait;
    r.rest = cp.rest;
    r.walkColor = cp.walkColor;
    return r;
}

void forgetHistory(Engine& e) {
    RollbackState& rb = rollback(e);
    rb.history.clear();
    rb.recordBytes = 0;
    rb.current.reset();
    rb.at.reset();
    rb.resuming.reset();
    rb.pending.reset();
    rb.pendingBarrier = false;
    rb.barrier = false;
    // The pictures kept to share tiles with: the next capture starts afresh.
    for (PlaneHistory* p : {&rb.lastScreen, &rb.lastWindow, &rb.lastFrame, &rb.lastLayer, &rb.lastCoverage, &rb.lastBackground})
        *p = PlaneHistory{};
    rb.lastSurfaces.clear();
    rb.lastSavePoint.reset();
    rb.lastSavePointRaw.clear();
}

void PackerDeleter::operator()(Packer* p) const { delete p; }

std::size_t rollbackBudget(const Engine& e) {
    constexpr std::size_t kScreen = 640 * 480;
    const std::size_t pixels = static_cast<std::size_t>(std::max(e.shell.screenWidth, 1)) *
                               static_cast<std::size_t>(std::max(e.shell.screenHeight, 1));
    return kRollbackBudget / kScreen * std::max(pixels, kScreen);
}

std::size_t historyBytes(const Engine& e) { return rollback(e).count->bytes + rollback(e).recordBytes; }
std::size_t historySize(const Engine& e) { return rollback(e).history.size(); }

void idleWork(Engine& e) {
    RollbackState& rb = rollback(e);
    if (!rb.packer) return;
    const std::size_t before = rb.count->bytes;
    rb.packer->packPending(PackEffort::Small);
    const std::size_t saved = before > rb.count->bytes ? before - rb.count->bytes : 0;
    rb.lastCaptureBytes -= std::min(rb.lastCaptureBytes, saved);
}

void keepContinueSave(Engine& e) {
    if (script::checking(e) || !e.save.pointTaken) return;
    saveToFile(e, kContinueFile, "", "", false);
}

bool loadContinueSave(Engine& e) {
    if (!loadFromFile(e, kContinueFile, "continue", "")) return false;
    shell::showNotice(e, "前回の続きから始めます");
    return true;
}

}  // namespace velk::save
