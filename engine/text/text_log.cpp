// SPDX-License-Identifier: MIT
#include "engine/text/text_log.h"

#include <algorithm>
#include <utility>

#include "archive/archive.h"
#include "engine/graphics/scene.h"
#include "engine/core/readers.h"
#include "engine/core/scenario_file.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/sound/sound.h"
#include "engine/core/args.h"
#include "engine/text/scene_link.h"
#include "engine/text/text_window.h"
#include "platform/files.h"
#include "engine/text/click_wait.h"
#include "engine/core/player_input.h"
#include "engine/text/wait_loop.h"
#include "engine/core/check.h"
#include "engine/core/rollback_state.h"

namespace velk::text {

namespace {

// Keeps the text read as one flat run of bytes and lets the player page back through it. Pages are
// not stored as such: textLogPage finds them by searching back for markers, so emptying the log
// with logging on puts a marker first. The viewer draws an old page over the screen image, then
// loops on wheel, keys, pad and clicks until the player leaves and the screen is rebuilt. The
// commands at the end switch logging and fill the lookback settings the viewer reads.
void emptyLog(TextLog& log) {
    log.buffer.fill(' ');
    log.buffer[kTextLogBytes] = 0;
    log.writePosition = 0;
    log.lastWasMarker = false;
}

// Every writer makes room first: the last byte stays the terminating zero.
void put(TextLog& log, std::uint8_t b) {
    VELK_ASSERT(log.writePosition < kTextLogBytes);
    log.buffer[log.writePosition++] = b;
}

}  // namespace

void logUnit(Engine& e, std::string_view unit) {
    TextLog& log = e.text.log;
    // The whole unit has to fit: with one byte left, a two-byte unit is dropped rather than cut in
    // half.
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
    // Two breaks with nothing logged between them leave one marker, so no empty page comes
    // between.
    if (!log.lastWasMarker) {
        // A full buffer keeps its last byte for this marker's sake only when
        // there is room; the refill below makes room again.
        if (log.writePosition < kTextLogBytes) put(log, kPageMarker);
        log.lastWasMarker = true;
    }
    // The refill happens only at a page break, so no page is cut in its middle. It drops all older
    // pages at once, and the single marker left behind opens the new current page.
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
    // A view into the live buffer, not a copy: later writes or a refill change what it shows. The
    // same holds for the pages cut from it.
    return {reinterpret_cast<const char*>(log.buffer.data()), log.writePosition};
}

std::optional<std::string_view> textLogPage(const Engine& e, int n) {
    if (n < 0) return std::nullopt;
    const std::string_view all = textLogContents(e);
    std::size_t end = all.size();
    for (int k = 0; k <= n; ++k) {
        // Each round steps back one marker, and the page lies between that marker and the previous
        // end. With M for the marker, "MabMcd" gives "cd" for n = 0 (marker at 3, end 6) and "ab"
        // for n = 1 (marker at 0, end 3). For n = 2 the end is 0, so there is no such page.
        const std::size_t marker = end == 0 ? std::string_view::npos : all.rfind(static_cast<char>(kPageMarker), end - 1);
        if (marker == std::string_view::npos) return std::nullopt;
        if (k == n) return all.substr(marker + 1, end - marker - 1);
        end = marker;
    }
    return std::nullopt;
}

namespace {

// These index the marks array, so their order has to match the default file names in
// loadLookbackMarks and the order of lookbackbutton's arguments.
enum MarkImage : std::size_t { kUpOn, kUpOff, kDownOn, kDownOff };

// 125 ms between steps of a held key: eight pages a second.
constexpr std::uint32_t kKeyRepeatMs = 125;

// Where the pointer is: on the mark for older pages, on the one for newer
// pages, or on neither.
enum class Pointer { Up = 1, None = 0, Down = -1 };

// The page is counted back as in textLogPage. It starts at 1, the page before the current one, and
// the viewer does not go below that.
struct Viewer {
    int page = 1;
    bool first = true;
    Pointer pointer = Pointer::None;
};

// An unset number, one out of range and a sprite without a name all come back as null, so callers
// need a single test.
graphics::Sprite* spriteAt(Engine& e, const std::optional<int>& n) {
    if (!n || *n < 0 || *n >= graphics::kSpriteCount) return nullptr;
    graphics::Sprite& sp = e.scene.run.sprites[static_cast<std::size_t>(*n)];
    return sp.name.empty() ? nullptr : &sp;
}

// The up sprite alone decides between sprite marks and mark pictures.
bool spriteMarks(const Engine& e) { return e.text.lookback.upSprite.has_value(); }

bool olderExists(const Engine& e, const Viewer& v) { return textLogPage(e, v.page + 1).has_value(); }

void setSpriteMark(Engine& e, const std::optional<int>& n, bool shown, bool on) {
    graphics::Sprite* sp = spriteAt(e, n);
    if (!sp) return;
    // Marked before the change as well as after: a mark being hidden has to have its old area
    // repainted, and the second marking is skipped for it.
    if (sp->visible) graphics::markSurface(e, sp->surface, sp->x, sp->y);
    sp->visible = shown;
    sp->surface.cell = on ? 1 : 0;
    if (shown) graphics::markSurface(e, sp->surface, sp->x, sp->y);
}

void showMarked(Engine& e) {
    if (graphics::dirtyEmpty(e)) return;
    // Copied, so that showAtOnce gets the area that was marked whatever the refresh does to the
    // dirty rectangle.
    const graphics::Rect d = e.scene.run.dirty;
    graphics::refreshScreen(e, d);
    showAtOnce(e, d);
}

void drawMarkImage(Engine& e, const picture::Surface& mark, int x, int y) {
    if (mark.empty()) return;
    graphics::blitSurface(e, mark, e.screen.screenSurface, std::nullopt, x, y);
    // Right and bottom are inclusive, hence the -1: a mark 16 wide at x = 600 covers 600 to 615.
    showAtOnce(e, graphics::Rect{x, y, x + mark.cellWidth() - 1, y + mark.height - 1});
}

void drawMarks(Engine& e, const Viewer& v) {
    LookbackSettings& lb = e.text.lookback;
    const bool older = olderExists(e, v);
    const bool newer = v.page > 1;
    if (spriteMarks(e)) {
        setSpriteMark(e, lb.upSprite, older, v.pointer == Pointer::Up);
        setSpriteMark(e, lb.downSprite, newer, v.pointer == Pointer::Down);
        showMarked(e);
        return;
    }
    const TextWindow& tw = e.text.window;
    // The marks' column: one cell of the up-on image from the window's right.
    const int width = lb.marks[kUpOn].empty() ? 0 : lb.marks[kUpOn].cellWidth();
    // All four images share this column, whatever their own widths. With x2 = 639 and a 24-pixel
    // cell they start at 615; without an up-on image the width is 0 and they start at x2 itself.
    const int x = tw.x2 - width;
    if (older) drawMarkImage(e, lb.marks[v.pointer == Pointer::Up ? kUpOn : kUpOff], x, tw.y1);
    if (newer) {
        const picture::Surface& down = lb.marks[v.pointer == Pointer::Down ? kDownOn : kDownOff];
        drawMarkImage(e, down, x, tw.y2 - down.height);
    }
}

// Draws the page into the screen image only: the text layer and its coverage
// keep the current page.
void showPage(Engine& e, Viewer& v) {
    TextWindow& tw = e.text.window;
    // Only the first page is led in by hiding the window and playing its effect. Page turns and
    // mark changes come through here too and are shown at once.
    if (v.first) hideTextWindow(e);
    tw.inComposition = true;
    // Rebuilding the screen image also removes the glyphs of the page shown before, which would
    // otherwise stay under the new ones.
    graphics::refreshScreen(e);
    const graphics::Rect area = windowEffectRect(e);
    if (v.first)
        playWindowEffect(e, area);
    else
        showAtOnce(e, area);
    v.first = false;

    const std::optional<graphics::Rect> clip = clampedWindowRect(e);
    const std::string_view text = textLogPage(e, v.page).value_or(std::string_view());
    // Without a clip rectangle no text is drawn, but the marks below still are.
    if (clip) {
        const GlyphStyle style = windowStyle(e, e.text.lookback.color);
        int x = tw.originX;
        int y = tw.originY;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == '\n') {
                x = tw.originX;
                y += tw.pitchY;
                ++i;
                continue;
            }
            // Text is read back two bytes at a time, so logged units have to be two bytes long for
            // the walk to stay in step with the line ends. At the end of the text substr may
            // return less, and i moves on by the real size.
            const std::string_view unit = text.substr(i, 2);
            i += unit.size();
            // The test is on the glyph's top left corner. One that starts inside but reaches out
            // is left to the clip passed to drawGlyph, and one outside is skipped while x still
            // moves on, so the columns stay in place.
            if (x >= clip->left && y >= clip->top && x <= clip->right && y <= clip->bottom) {
                drawGlyph(e, unit, x, y, style, false, clip);
                showScreenArea(e, x, y, style.glyphWidth + 1, style.glyphHeight);
            }
            x += tw.pitchX;
        }
    }
    drawMarks(e, v);
}

bool inside(const graphics::Sprite* sp, int x, int y) {
    if (!sp || !sp->visible || sp->surface.empty()) return false;
    // The far edges are exclusive here: a sprite at x = 10 with a cell 20 wide is hit from 10 to
    // 29.
    return x >= sp->x && x < sp->x + sp->surface.cellWidth() && y >= sp->y && y < sp->y + sp->surface.height;
}

Pointer pointerState(Engine& e, const Viewer& v, int x, int y) {
    const bool older = olderExists(e, v);
    const bool newer = v.page > 1;
    LookbackSettings& lb = e.text.lookback;
    if (spriteMarks(e)) {
        if (older && inside(spriteAt(e, lb.upSprite), x, y)) return Pointer::Up;
        if (newer && inside(spriteAt(e, lb.downSprite), x, y)) return Pointer::Down;
        return Pointer::None;
    }
    const TextWindow& tw = e.text.window;
    if (y < tw.y1 || y > tw.y2) return Pointer::None;
    // With mark pictures the window is split in thirds by height and x is not looked at. For y1 =
    // 0 and y2 = 300, above 100 is Up, below 200 is Down, and the middle is None. A third whose
    // page does not exist is None as well, so a click there leaves the viewer.
    if (older && y < (tw.y2 + 2 * tw.y1) / 3) return Pointer::Up;
    if (newer && y > (tw.y1 + 2 * tw.y2) / 3) return Pointer::Down;
    return Pointer::None;
}

void turnTo(Engine& e, Viewer& v, int page) {
    v.page = page;
    // Worked out again after the page is set, because the marks depend on it. Turning from page 2
    // to page 1 takes the newer mark away under a resting pointer, and Down becomes None.
    v.pointer = pointerState(e, v, e.input.mouseX, e.input.mouseY);
    if (!e.text.lookback.pageSound.empty()) sound::playSystemSound(e, e.text.lookback.pageSound, false);
    shell::trace(e, "lookback", std::to_string(page));
    showPage(e, v);
}

bool keyDown(Engine& e, bool dispatched, platform::Key k) {
    // The message catches a tap already released by the time the key is polled. The poll below
    // catches a held key, and counts only while the window is in the foreground.
    if (dispatched && e.shell.messageId == platform::MessageKind::KeyDown && e.shell.inputValue1 == k) return true;
    return e.backend->isForeground() && e.backend->isKeyHeld(k);
}

void leaveViewer(Engine& e) {
    LookbackSettings& lb = e.text.lookback;
    lb.viewerActive = false;
    hideTextWindow(e);
    // Hidden before the refresh, so the rebuilt screen no longer has them.
    if (spriteMarks(e)) {
        setSpriteMark(e, lb.upSprite, false, false);
        setSpriteMark(e, lb.downSprite, false, false);
    }
    e.text.window.inComposition = true;
    graphics::refreshScreen(e);
    playWindowEffect(e, graphics::Rect{0, 0, e.screen.screenSurface.width - 1, e.screen.screenSurface.height - 1});
    shell::trace(e, "lookback", "end");
}

// The viewer's flag goes with the viewer, also when the way back leaves it
// for the page it shows.
class ViewerActive {
public:
    explicit ViewerActive(LookbackSettings& lb) : lb_(lb) { lb_.viewerActive = true; }
    ~ViewerActive() { lb_.viewerActive = false; }
    ViewerActive(const ViewerActive&) = delete;
    ViewerActive& operator=(const ViewerActive&) = delete;

private:
    LookbackSettings& lb_;
};

}  // namespace

int showTextLog(Engine& e) {
    LookbackSettings& lb = e.text.lookback;
    const ViewerActive active(lb);
    // Needs a page before the current one. With none, the refusal sound plays if one is set, and
    // the window is left untouched.
    if (!textLogPage(e, 1)) {
        const std::string& refused = e.text.choiceSettings.menuVoice(MenuVoice::Refused);
        if (!refused.empty()) sound::playSystemSound(e, refused, false);
        lb.viewerActive = false;
        return 0;
    }
    Viewer v;
    shell::trace(e, "lookback", "1");
    v.pointer = pointerState(e, v, e.input.mouseX, e.input.mouseY);
    showPage(e, v);
    // Clicks and pad moves made before the page appeared are dropped, or they would turn it or
    // close the viewer at once.
    input::dropClicks(e);
    input::dropFocusMove(e);
    // Set back by one interval so that the first key press counts at once: opened at tick 1000, it
    // holds 875, and the 125 ms have already passed.
    std::uint32_t lastKey = shell::ticks(e) - kKeyRepeatMs;
    for (;;) {
        // A restart skips leaveViewer, so no closing effect is played and the screen is not
        // rebuilt here.
        if (input::restartRequested(e)) {
            lb.viewerActive = false;
            return 0;
        }
        const WaitPass pass = waitPass(e, platform::PlayerWait::Click);
        // Back from here is back to the page shown.
        e.up.serveRollback(e, save::WaitPlace::TextLog, v.page);
        const bool dispatched = pass.dispatched;
        if (pass.is(platform::MessageKind::MouseMove)) {
            const Pointer p = pointerState(e, v, e.input.mouseX, e.input.mouseY);
            // showPage redraws the whole page, so it runs only when the pointer enters or leaves a
            // mark, not on each move.
            if (p != v.pointer) {
                v.pointer = p;
                showPage(e, v);
            }
        }
        const bool wheel = pass.is(platform::MessageKind::Wheel);
        const bool keyRepeatDue = shell::ticks(e) - lastKey >= kKeyRepeatMs;
        // The pad's up and down page as the arrow keys do (at the pad's own pace).
        const input::FocusDirection pad = input::takeFocusMove(e);
        const bool olderKey = (keyRepeatDue && (keyDown(e, dispatched, platform::KeyPageUp) || keyDown(e, dispatched, platform::KeyUp))) ||
                              pad == input::FocusDirection::Up;
        const bool newerKey =
            (keyRepeatDue && (keyDown(e, dispatched, platform::KeyPageDown) || keyDown(e, dispatched, platform::KeyDown))) ||
            pad == input::FocusDirection::Down;
        // The pad restarts the interval too, and so does a key that finds no older page to turn
        // to.
        if (olderKey || newerKey) lastKey = shell::ticks(e);
        if ((wheel && e.input.wheelDelta > 0) || olderKey) {
            if (olderExists(e, v)) turnTo(e, v, v.page + 1);
        } else if ((wheel && e.input.wheelDelta <= 0) || newerKey) {
            // Going newer from page 1 leaves the viewer, since page 0 is the current page.
            if (v.page == 1) break;
            turnTo(e, v, v.page - 1);
        }
        if (input::takeLeftClick(e)) {
            if (v.pointer == Pointer::None) break;
            // The enum's value is the step: on page 3, Up (1) asks for page 4 and Down (-1) for
            // page 2.
            const int target = v.page + static_cast<int>(v.pointer);
            if (target >= 1 && textLogPage(e, target)) turnTo(e, v, target);
        }
        if (takeRightClickOrEscape(e)) break;
    }
    leaveViewer(e);
    return 1;
}

void loadLookbackMarks(Engine& e) {
    LookbackSettings& lb = e.text.lookback;
    if (lb.marksGiven) return;
    // A game without the default marks pages without them: only marks that
    // are there, loose or archived, are loaded.
    constexpr std::array<std::string_view, 4> kDefaultMarks{"uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};
    for (std::size_t i = 0; i < kDefaultMarks.size(); ++i) {
        const std::string name(kDefaultMarks[i]);
        archive::ArchiveEntry entry;
        std::string archivePath;
        const bool there = e.files.exists(name) ||
                           (e.archives.enabled && archive::findArchiveEntry(e.archives, e.files, name, entry, archivePath) >= 0);
        if (there) loadPicture(e, lb.marks[i], name);
    }
}

namespace {

// --- commands ---

void cmdLookbackon(Engine& e, bool) { e.text.log.loggingOn = true; }
// What is already logged stays, so the viewer can still show it.
void cmdLookbackoff(Engine& e, bool) { e.text.log.loggingOn = false; }
void cmdLookbackflush(Engine& e, bool) { flushTextLog(e); }

void cmdLookbackcolor(Engine& e, bool) {
    std::string other;
    const auto c = readColorOrString(e, other);
    // The next line relies on this call not returning: without a colour there is nothing to take
    // from c.
    if (!c) shell::reportErrorf(e, "エラー", "lookbackcolorのパラメータは#rrggbbの色指定です。");
    e.text.lookback.color = *c;
}

void cmdLookbackbutton(Engine& e, bool) {
    LookbackSettings& lb = e.text.lookback;
    for (std::size_t i = 0; i < lb.marks.size(); ++i) {
        if (i) script::expectComma(e);
        const std::string tag = script::readString(e);
        loadPicture(e, lb.marks[i], tag);
    }
    // Keeps loadLookbackMarks from loading the default pictures over these.
    lb.marksGiven = true;
}

void cmdLookbacksp(Engine& e, bool) {
    const std::int32_t up = script::readNumber(e);
    script::expectComma(e);
    e.text.lookback.downSprite = script::readNumber(e);
    // Stored after both numbers are read, since its presence alone switches the viewer to sprite
    // marks.
    e.text.lookback.upSprite = up;
}

void cmdLookbackvoice(Engine& e, bool) { e.text.lookback.pageSound = script::readString(e); }

void cmdGettext(Engine& e, bool) {
    if (script::skipBlanks(e) != '$') shell::reportErrorf(e, "構文エラー", "gettextの引数は文字変数です。");
    // Steps over the '$' so that the number after it is read: $12 picks string variable 12.
    ++e.script.buffer.position;
    std::string& var = script::strVar(e, script::readNumber(e));
    // Copied out of the log before the line ends are removed, so the log keeps its own. A page
    // "ab", line end, "cd" is stored as "abcd", and a log without a page gives an empty string.
    std::string page(textLogPage(e, 0).value_or(std::string_view()));
    std::erase(page, '\n');
    var = std::move(page);
}

using script::CommandEntry;
using script::CommandGroup;
constexpr std::array kCommands{
    CommandEntry{"lookbackon", CommandGroup::RunOnly, cmdLookbackon},
    CommandEntry{"lookbackoff", CommandGroup::RunOnly, cmdLookbackoff},
    CommandEntry{"gettext", CommandGroup::RunOnly, cmdGettext},
    CommandEntry{"lookbackflush", CommandGroup::RunOnly, cmdLookbackflush},
    CommandEntry{"lookbacksp", CommandGroup::DefineOnly, cmdLookbacksp},
    CommandEntry{"lookbackbutton", CommandGroup::DefineOnly, cmdLookbackbutton},
    CommandEntry{"lookbackcolor", CommandGroup::DefineOnly, cmdLookbackcolor},
    CommandEntry{"lookbackvoice", CommandGroup::DefineOnly, cmdLookbackvoice},
};

}  // namespace

std::span<const script::CommandEntry> textLogCommands() { return kCommands; }

}  // namespace velk::text
