// SPDX-License-Identifier: MIT
// The save point, the save slots and their commands.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/graphics/graphics.h"
#include "engine/save/rollback.h"
#include "engine/save/save.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/args.h"
#include "engine/text/scene_link.h"
#include "engine/text/text_log.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "engine/sound/sound.h"
#include "engine/core/check.h"

namespace velk::save {

namespace {

// A save file larger than this is not one: 78 fields, 256 sprites of a
// 255-byte name and 4 ints, 200 variables, 1000 stack entries and the
// 10,000-byte log are under 200 KB; arrays may hold up to 2^24 elements of
// 4 bytes (64 MB). 80 MB leaves room for both without trusting a hostile size.
constexpr std::size_t kMaxSaveFileBytes = 80u << 20;

// One message for each way a load can fail on content: a file that cannot be read, a stream marked
// damaged, or a position the scenario does not have.
constexpr const char* kCorrupt = "セーブデータが壊れています。";

// The default click cursors a save without cursor images gets.
constexpr const char* kDefaultCursorTags[2] = {":l/3,160,2;cursor0.bmp", ":l/3,160,2;cursor1.bmp"};

// The right and bottom edges are inclusive, hence the - 1: a 640 x 480 screen gives {0, 0, 639,
// 479}.
graphics::Rect wholeScreen(const Engine& e) { return {0, 0, e.shell.screenWidth - 1, e.shell.screenHeight - 1}; }

}  // namespace

// --- SaveStream ---

void SaveStream::grow(std::size_t n) { out_->resize(std::max(out_->size() * 2, at_ + n)); }

// Fewer than four bytes left give 0 and move the cursor to the end, so every later read also comes
// back as 0 or empty. That alone does not mark the stream damaged. The bytes 2C 01 00 00 read as
// 0x012C, which is 300.
void SaveStream::readInteger(std::int32_t& v) {
    std::uint32_t u = 0;
    if (at_ + 4 <= in_.size()) {
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(in_[at_ + static_cast<std::size_t>(i)]) << (8 * i);
        at_ += 4;
    } else {
        at_ = in_.size();
    }
    v = static_cast<std::int32_t>(u);
}

// Both directions keep the cursor just past the terminator, so the next field starts there. A
// string that runs to the end of the input without a NUL takes all that is left.
void SaveStream::string(std::string& s) {
    if (!reading()) {
        // A string holds no NUL of its own: it would end it.
        const std::size_t n = std::min(s.size(), std::strlen(s.c_str()));
        // The pointer holds only until the next call to room(), which may resize the buffer and
        // move it; fill these bytes before writing anything else.
        std::uint8_t* p = room(n + 1);
        std::memcpy(p, s.data(), n);
        p[n] = 0;
        return;
    }
    const auto begin = in_.begin() + static_cast<std::ptrdiff_t>(at_);
    const auto nul = std::find(begin, in_.end(), std::uint8_t{0});
    s.assign(begin, nul);
    // The terminator is stepped over only when one was found. Adding 1 at the end of the input
    // would put the cursor past it, and the next read would form an iterator outside the span.
    at_ = static_cast<std::size_t>(nul - in_.begin()) + (nul == in_.end() ? 0 : 1);
}

// --- the fields ---

namespace {

// Field 4: the log's write position, kept inside the log.
void logPosition(SaveStream& io, text::TextLog& log) {
    // The position goes through a 4-byte copy because the log keeps it in another type. A value
    // equal to kTextLogBytes is accepted: it is the write position of a full log. Anything beyond
    // is marked damaged and set to 0.
    std::int32_t p = static_cast<std::int32_t>(log.writePosition);
    io.integer(p);
    if (!io.reading()) return;
    if (p < 0 || static_cast<std::size_t>(p) > text::kTextLogBytes) {
        io.markDamaged();
        p = 0;
    }
    log.writePosition = static_cast<std::size_t>(p);
}

// Field 50: the stack, at most its capacity, every return inside the scenario.
void callStack(Engine& e, SaveStream& io) {
    // The depth is written first and decides how many entries follow. On reading it is checked
    // before the loop uses it, so a bad count cannot index past the entries. A return equal to the
    // buffer length is allowed, as it stands at the very end of the scenario.
    script::CallStack& stack = e.script.callStack;
    io.integer(stack.depth);
    if (io.reading() && (stack.depth < 0 || stack.depth > script::kCallStackSize)) {
        io.markDamaged();
        stack.depth = 0;
    }
    for (std::int32_t i = 0; i < stack.depth; ++i) {
        std::int32_t& p = stack.entries[static_cast<std::size_t>(i)];
        io.integer(p);
        if (io.reading() && (p < 0 || p > e.script.buffer.length)) {
            io.markDamaged();
            p = 0;
        }
    }
}

// Fields 14-21, 24-27 and 31-34: positions and sizes of the text window and
// the click cursors. Screens are a few thousand pixels at most; a value past
// 32768 either way is damage, and the sums the printer makes of them
// (origin + column x pitch + cursor offset) must stay far inside an int.
constexpr std::int32_t kCoordinateLimit = 32768;

// Writing clamps a copy, so the window in play keeps its real value: 40000 is stored as 32768,
// which passes the check on loading because only values beyond the limit are damage. Reading
// leaves a bad value in v, so the caller must test damaged() before using it.
void coordinate(SaveStream& io, int& v) {
    if (!io.reading()) {
        // A scenario may have put the window that far (it can then print
        // nothing): the save keeps it off every screen and still loads.
        int stored = std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
        io.value(stored);
        return;
    }
    io.value(v);
    if (v < -kCoordinateLimit || v > kCoordinateLimit) io.markDamaged();
}

}  // namespace

void serializeState(Engine& e, SaveStream& io, std::size_t* stackAt) {
    text::TextWindow& tw = e.text.window;
    text::WaitState& waits = e.text.waits;
    graphics::SceneContent& scene = e.scene.run;

    std::int32_t format = 1;  // 1
    io.integer(format);
    io.value(tw.bold);    // 2
    io.value(tw.shadow);  // 3
    logPosition(io, e.text.log);          // 4
    io.value(waits.rightClickAllowed);    // 5
    io.value(tw.textColor[0]);            // 6 red
    io.value(tw.textColor[2]);            // 7 blue
    io.value(tw.textColor[1]);            // 8 green
    io.string(waits.cursors[0].tag);      // 9
    io.string(waits.cursors[1].tag);      // 10
    graphics::EffectEntry& windowEffect = e.effects.settings.window;
    io.value(windowEffect.kind);          // 11
    io.value(windowEffect.durationMs);    // 12
    io.string(windowEffect.mask);         // 13
    coordinate(io, tw.originX);           // 14-15
    coordinate(io, tw.originY);
    coordinate(io, tw.columns);           // 16-17
    coordinate(io, tw.rows);
    coordinate(io, tw.glyphWidth);        // 18-19
    coordinate(io, tw.glyphHeight);
    coordinate(io, tw.pitchX);            // 20-21
    coordinate(io, tw.pitchY);
    io.value(tw.windowColor);             // 22
    io.value(tw.speed);                   // 23
    coordinate(io, tw.x1);                // 24-27
    coordinate(io, tw.y1);
    coordinate(io, tw.x2);
    coordinate(io, tw.y2);
    io.string(tw.windowImage.name);       // 28
    bool relative0 = !waits.cursors[0].absolute;
    bool relative1 = !waits.cursors[1].absolute;
    io.value(relative0);                  // 29-30
    io.value(relative1);
    waits.cursors[0].absolute = !relative0;
    waits.cursors[1].absolute = !relative1;
    coordinate(io, waits.cursors[0].offsetX);  // 31-32
    coordinate(io, waits.cursors[1].offsetX);
    coordinate(io, waits.cursors[0].offsetY);  // 33-34
    coordinate(io, waits.cursors[1].offsetY);
    io.string(scene.backgroundName);      // 35
    for (auto& p : scene.standing) io.string(p.name);  // 36-38
    for (auto& p : scene.standing) io.value(p.x);      // 39-44
    for (auto& p : scene.standing) io.value(p.y);
    for (std::int32_t& c : e.save.standingCells) io.integer(c);  // 45-47
    for (std::size_t i = 0; i < scene.sprites.size(); ++i) {     // 48
        graphics::Sprite& sp = scene.sprites[i];
        io.string(sp.name);
        io.value(sp.x);
        io.value(sp.y);
        io.value(sp.visible);
        io.integer(e.save.spriteCells[i]);
    }
    for (std::int32_t n = 0; n < script::kLocalVariableCount; ++n) {  // 49
        io.integer(e.script.numVars.values[static_cast<std::size_t>(n)]);
        io.string(e.script.strVars.values[static_cast<std::size_t>(n)]);
    }
    if (stackAt) *stackAt = io.size();
    callStack(e, io);                     // 50
    io.value(scene.monochrome);           // 51
    std::int32_t mono[3] = {static_cast<std::int32_t>((scene.monochromeColor >> 16) & 0xFF),
                            static_cast<std::int32_t>((scene.monochromeColor >> 8) & 0xFF),
                            static_cast<std::int32_t>(scene.monochromeColor & 0xFF)};
    for (std::int32_t& c : mono) io.integer(c);  // 52-54
    if (io.reading())
        scene.monochromeColor = (static_cast<std::uint32_t>(mono[0] & 0xFF) << 16) |
                                (static_cast<std::uint32_t>(mono[1] & 0xFF) << 8) |
                                static_cast<std::uint32_t>(mono[2] & 0xFF);
    io.value(scene.negative);             // 55
    sound::SoundState& snd = e.sound;
    io.string(snd.musicName);             // 56
    io.string(snd.waveName);              // 57
    io.value(snd.cdTrack);                // 58
    io.value(snd.musicLoops);             // 59
    io.value(snd.waveLoops);              // 60
    io.value(snd.cdLoops);                // 61
    io.value(snd.compressedLoops);        // 62
    io.value(snd.compressedRemember);     // 63
    std::string compressed = snd.compressedRemember ? snd.compressedName : std::string();
    io.string(compressed);                // 64
    if (io.reading()) snd.compressedName = compressed;
    io.value(tw.eraseMode);               // 65
    io.value(tw.textMode);                // 66
    if (format == 1) {
        for (graphics::Bar& b : e.extras.overlays.bars) {  // 67
            io.value(b.value);
            io.value(b.x);
            io.value(b.y);
            io.value(b.width);
            io.value(b.height);
            io.value(b.maximum);
            io.value(b.color);
        }
        for (graphics::NumberDisplay& n : e.extras.overlays.numbers) {  // 68
            io.value(n.value);
            io.value(n.x);
            io.value(n.y);
            io.value(n.digitWidth);
            io.value(n.digitHeight);
            io.value(n.color);
        }
    }
    io.value(e.input.textSpeedIndex);     // 69
    if (io.reading()) input::setTextSpeed(e, e.input.textSpeedIndex);
    io.value(scene.allSpritesHidden);     // 70
    io.value(e.text.log.loggingOn);       // 71
    io.string(e.extras.buttonBaseName);   // 72
    script::ArrayTable& arrays = e.script.arrays;  // 73: the shapes of the current dims decide
    for (std::int32_t a = 0; a < arrays.count; ++a)
        for (std::int32_t& v : arrays.arrays[static_cast<std::size_t>(a)].elements) io.integer(v);
    io.value(e.effects.settings.speed);   // 74
    bool eraseMode2 = tw.eraseMode == text::kEraseButForStanding;
    io.value(eraseMode2);                 // 75
    if (io.reading() && eraseMode2) tw.eraseMode = text::kEraseButForStanding;
}

// --- positions ---

LineColon positionToLineColon(const Engine& e, std::int32_t position) {
    const script::ScriptBuffer& b = e.script.buffer;
    LineColon lc;
    const std::int32_t p = std::clamp(position, 0, b.length);
    for (std::int32_t i = 0; i < p; ++i)
        if (b.bytes[static_cast<std::size_t>(i)] == '\n') ++lc.line;
    // The byte at the position counts too: a position on a colon is recorded as the place just
    // after it.
    for (std::int32_t i = p; i >= 0; --i) {
        const std::uint8_t c = script::scriptByte(b, i);
        if (c == '\n') break;
        if (c == ':') ++lc.colons;
    }
    return lc;
}

// The reverse of positionToLineColon, walking from the start of the script. The loops rely on
// reportErrorf not returning: a 0 byte marks the end of the script, and going on past it would
// search for a newline or colon that never comes.
std::int32_t lineColonToPosition(Engine& e, std::int32_t line, std::int32_t colons) {
    const script::ScriptBuffer& b = e.script.buffer;
    if (line < 0 || colons < 0) shell::reportErrorf(e, "エラー", kCorrupt);
    std::int32_t p = 0;
    for (std::int32_t n = 0; n < line; ++n) {
        while (script::scriptByte(b, p) != '\n') {
            if (script::scriptByte(b, p) == 0) shell::reportErrorf(e, "エラー", kCorrupt);
            ++p;
        }
        ++p;
    }
    // A colon has to be found on the same line. Meeting the newline first means that the script no
    // longer has that many statements there.
    for (std::int32_t n = 0; n < colons; ++n) {
        for (;;) {
            const std::uint8_t c = script::scriptByte(b, p);
            if (c == 0 || c == '\n') shell::reportErrorf(e, "エラー", kCorrupt);
            ++p;
            if (c == ':') break;
        }
    }
    return p;
}

// --- the save point and the slots ---

std::string slotFileName(int slot) { return "save" + std::to_string(slot) + ".dat"; }

namespace {

// Said once, when the player's files change place or stay apart from those
// of another game of the same name.
void reportPlayerFolderClaim(Engine& e, const platform::PlayerFolder& folder) {
    const std::string now = folder.path.filename().string();
    const std::string earlier = folder.earlier.filename().string();
    if (folder.claim == platform::PlayerFolderClaim::TookOver) {
        std::fprintf(stderr, "velkora: the player's files of this game moved from %s to %s\n",
                     folder.earlier.c_str(), folder.path.c_str());
        shell::trace(e, "playerfolder", now + " took over " + earlier);
    } else if (folder.claim == platform::PlayerFolderClaim::LeftEarlier) {
        std::fprintf(stderr, "velkora: %s holds another game's files; this game keeps its own in %s\n",
                     folder.earlier.c_str(), folder.path.c_str());
        shell::trace(e, "playerfolder", now + " left " + earlier);
    }
}

}  // namespace

std::filesystem::path playerFile(Engine& e, const std::string& name) {
    if (!e.save.dataFolderChosen) {
        e.save.dataFolderChosen = true;
        // Read marks hold one bit per byte of the scenario: a folder of the
        // older form whose marks have another length is another game's.
        const std::optional<std::uintmax_t> marksSize =
            e.script.buffer.length > 0 ? std::optional<std::uintmax_t>(e.script.buffer.length / 8) : std::nullopt;
        if (std::optional<platform::PlayerFolder> folder = platform::playerDataFolder(marksSize)) {
            e.save.dataFolder = folder->path;
            reportPlayerFolderClaim(e, *folder);
            // Left by a write that was cut short (a kill, a power cut): no
            // one else writes here while this copy of the game runs.
            platform::removeStalePendingFiles(e.save.dataFolder);
        } else {
            // Said once; the game plays on, and nothing it saves is kept.
            e.save.dataFolder = platform::kNowhere;
            std::fprintf(stderr, "velkora: the game folder cannot be written and there is no home folder (HOME): "
                                 "nothing is saved\n");
            shell::trace(e, "nosave", "");
        }
    }
    return e.save.dataFolder / name;
}

void takeSavePoint(Engine& e) {
    SaveState& s = e.save;
    if (!s.savingAllowed) return;
    s.pointPosition = e.script.buffer.position;
    s.pointFinished = false;
    s.pointTaken = true;
    for (std::size_t i = 0; i < s.standingCells.size(); ++i) s.standingCells[i] = e.scene.run.standing[i].surface.cell;
    for (std::size_t i = 0; i < s.spriteCells.size(); ++i) s.spriteCells[i] = e.scene.run.sprites[i].surface.cell;
    SaveStream io = SaveStream::writer(s.point);
    serializeState(e, io, &s.pointStackAt);
    s.pointSize = s.pointStateSize = io.size();
}

void scenarioReplaced(Engine& e, const std::function<std::int32_t(std::int32_t)>& map) {
    // The way back holds whole states of the old scenario, its positions
    // deep inside them: it ends here, as at a load, rather than bring the
    // game back into text that is no longer there.
    forgetHistory(e);
    SaveState& s = e.save;
    if (!s.pointTaken) return;
    s.pointPosition = map(s.pointPosition);
    // The stack as the point holds it: a depth, then the entries.
    std::vector<std::int32_t> entries;
    {
        SaveStream in = SaveStream::reader(std::span(s.point).first(s.pointStateSize).subspan(s.pointStackAt));
        std::int32_t depth = 0;
        in.integer(depth);
        entries.resize(static_cast<std::size_t>(std::clamp(depth, 0, script::kCallStackSize)));
        for (std::int32_t& v : entries) in.integer(v);
    }
    script::remapStackPositions(entries, map);
    SaveStream out = SaveStream::writer(s.point, s.pointStackAt + 4);
    for (std::int32_t& v : entries) out.integer(v);
    // The first save completes the point again, with the place's line.
    s.pointSize = s.pointStateSize;
    s.pointFinished = false;
}

bool saveToFile(Engine& e, const std::string& name, std::string_view traceEvent, std::string_view traceDetail,
                bool tellFailure) {
    SaveState& s = e.save;
    if (!s.pointTaken) return false;
    if (!s.pointFinished) {
        s.pointFinished = true;
        SaveStream io = SaveStream::writer(s.point, s.pointSize);
        // The whole log buffer, as the log viewer keeps it.
        const text::TextLog& log = e.text.log;
        const auto* bytes = reinterpret_cast<const char*>(log.buffer.data());
        std::string contents(bytes, strnlen(bytes, text::kTextLogBytes));
        io.string(contents);
        LineColon lc = positionToLineColon(e, s.pointPosition);
        io.integer(lc.line);
        io.integer(lc.colons);
        s.pointSize = io.size();
    }
    // Only the first pointSize bytes of the buffer are the point.
    VELK_ASSERT(s.pointSize <= s.point.size());
    script::stopIfChecking(e);
    const auto traced = [&](std::string_view more) {
        if (traceEvent.empty()) return;
        std::string detail(traceDetail);
        if (!more.empty()) detail += detail.empty() ? std::string(more) : " " + std::string(more);
        shell::trace(e, traceEvent, detail);
    };
    if (platform::replaceFileDurably(playerFile(e, name), s.point.data(), s.pointSize)) {
        e.files.invalidate();  // the player's files may be in the game folder, which the engine has listed
        traced("");
        return true;
    }
    traced("failed");
    if (!tellFailure) return false;
    // The folder as the player finds it: the game folder is the working
    // directory, named "." until made absolute.
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(e.save.dataFolder, ec).lexically_normal();
    if (ec) folder = e.save.dataFolder;
    std::string shown = folder.string();
    if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    e.backend->messageBox(
        platform::sj("セーブ"),
        shell::formatMessage(platform::sj("%sに書き込めませんでした。ゲームは続けられます。\n保存先のフォルダ：%s"), name,
                             platform::sj(shown)),
        platform::BoxKind::Error, platform::BoxButtons::Ok);
    return false;
}

bool saveGame(Engine& e, int slot) { return saveToFile(e, slotFileName(slot), "save", std::to_string(slot), true); }

bool loadGame(Engine& e, int slot) { return loadFromFile(e, slotFileName(slot), "load", std::to_string(slot)); }

bool loadFromFile(Engine& e, const std::string& name, std::string_view traceEvent, std::string_view traceDetail) {
    // Checking mode never takes up a saved position.
    script::stopIfChecking(e);
    const std::filesystem::path file = playerFile(e, name);
    if (!platform::isPlayerFile(file)) return false;
    SaveState& s = e.save;
    s.pointFinished = false;
    sound::stopAllSounds(e);
    auto bytes = platform::readPlayerFile(file, kMaxSaveFileBytes);
    if (!bytes) shell::reportErrorf(e, "エラー", kCorrupt);
    shell::trace(e, traceEvent, traceDetail);
    // The pages before the load are another play's.
    forgetHistory(e);

    text::flushTextLog(e);
    SaveStream io = SaveStream::reader(*bytes);
    serializeState(e, io);
    std::string logText;
    io.string(logText);
    std::int32_t line = 0;
    std::int32_t colons = 0;
    io.integer(line);
    io.integer(colons);
    if (io.damaged()) shell::reportErrorf(e, "エラー", kCorrupt);
    text::TextLog& log = e.text.log;
    std::copy_n(logText.begin(), std::min(logText.size(), text::kTextLogBytes), log.buffer.begin());
    log.writePosition = std::min(log.writePosition, text::kTextLogBytes);
    log.lastWasMarker = log.writePosition > 0 && log.buffer[log.writePosition - 1] == text::kPageMarker;
    e.script.buffer.position = lineColonToPosition(e, line, colons);

    // The click cursors, the default ones for a save without them. A cursor
    // picture that is missing gets the blank placeholder, as at the start of
    // every run: a load never fails for a cursor.
    {
        const bool wasResetting = std::exchange(e.images.settings.resetInProgress, true);
        for (std::size_t i = 0; i < 2; ++i) {
            text::ClickCursor& c = e.text.waits.cursors[i];
            if (c.tag.empty()) c.tag = kDefaultCursorTags[i];
            text::loadPicture(e, c.image, c.tag);
        }
        e.images.settings.resetInProgress = wasResetting;
    }
    e.text.choiceSettings.menuActive = false;
    text::TextWindow& tw = e.text.window;
    tw.column = tw.row = 0;
    if (tw.windowColor == -1 && !tw.windowImage.name.empty()) {
        const std::string tag = tw.windowImage.name;
        tw.windowImage.reset();
        text::loadPicture(e, tw.windowImage, tag);
    } else if (tw.windowColor != -1) {
        tw.windowImage.reset();
    }
    text::clearTextLayers(e);
    tw.shown = tw.inComposition = false;

    graphics::setBackgroundByName(e, e.scene.run.backgroundName);
    auto loadCell = [&](picture::Surface& surface, const std::string& tag, std::int32_t cell) {
        surface.reset();
        if (tag.empty()) return;
        graphics::loadImageJpegRetry(e, surface, tag);
        surface.cell = std::clamp(cell, 0, std::max(surface.cells - 1, 0));
    };
    for (std::size_t i = 0; i < e.scene.run.standing.size(); ++i)
        loadCell(e.scene.run.standing[i].surface, e.scene.run.standing[i].name, s.standingCells[i]);
    for (std::size_t i = 0; i < e.scene.run.sprites.size(); ++i)
        loadCell(e.scene.run.sprites[i].surface, e.scene.run.sprites[i].name, s.spriteCells[i]);
    e.extras.buttonBaseImage.reset();
    if (!e.extras.buttonBaseName.empty()) graphics::loadImage(e, e.extras.buttonBaseImage, e.extras.buttonBaseName);

    sound::restartSavedSounds(e);
    graphics::markWholeScreen(e);
    graphics::refreshScreen(e);
    text::showAtOnce(e, wholeScreen(e));
    takeSavePoint(e);
    return true;
}

// Variables and page come from the last save point, not from the moment of the error. Slot 999
// lies outside the 20 slots the menus can list, so it replaces none of those.
void errorSave(Engine& e) {
    if (!e.shell.debug.errorSave || !e.save.pointTaken) return;
    // Only once: a failure inside the save must not come back here.
    e.shell.debug.errorSave = false;
    saveGame(e, kErrorSaveSlot);
}

// --- commands ---

namespace {

void cmdSavegame(Engine& e, bool) { saveGame(e, script::readNumber(e)); }

// The slot number is read before the load, which moves the script to the saved place. Nothing more
// of this command may be read from the script afterwards.
void cmdLoadgame(Engine& e, bool) {
    loadGame(e, script::readNumber(e));
    e.text.waits.loaded = true;
}

void cmdSaveon(Engine& e, bool) { e.save.savingAllowed = true; }
// Stops new points only. The last one taken stays valid for savegame, and resetSaveRun turns
// saving on again.
void cmdSaveoff(Engine& e, bool) { e.save.savingAllowed = false; }

void cmdSavenumber(Engine& e, bool) {
    // The slot menus list at most 20 slots: their numbers are written with
    // the full-width digits up to "２０".
    e.save.slotCount = std::clamp(script::readNumber(e), 1, 20);
}

void cmdSavename(Engine& e, bool) {
    e.save.saveTitle = script::readString(e);
    script::expectComma(e);
    e.save.loadTitle = script::readString(e);
    script::expectComma(e);
    e.save.slotWord = script::readString(e);
}

// A numeric variable named by the first argument; title "エラー".
std::int32_t& numVarOrError(Engine& e, std::string_view title, std::string_view message) {
    // Checks for the % and steps over it, then reads the number after it: "%5" gives variable 5.
    // The result is a reference, so the caller stores its answer straight into the variable.
    if (script::skipBlanks(e) != '%') shell::reportErrorf(e, title, message);
    ++e.script.buffer.position;
    return script::numVar(e, script::readNumber(e));
}

bool slotExists(Engine& e, int slot) { return platform::isPlayerFile(playerFile(e, slotFileName(slot))); }

// The answer is 1 for any regular file under the slot's name; its content is not looked at, so
// loadgame may still refuse it.
void cmdSavefileexist(Engine& e, bool) {
    std::int32_t& var = numVarOrError(e, "エラー", "savefileexistの第一引数は数字変数です。");
    script::expectComma(e);
    var = slotExists(e, script::readNumber(e)) ? 1 : 0;
}

// All four variables are read before the file is looked up, so the script position ends past the
// whole command whether or not the slot exists.
void cmdSavetime(Engine& e, bool) {
    const int slot = script::readNumber(e);
    script::expectComma(e);
    std::int32_t& month = text::readNumVarArg(e, "savedateの第二引数は数字変数です。");
    script::expectComma(e);
    std::int32_t& day = text::readNumVarArg(e, "savedateの第三引数は数字変数です。");
    script::expectComma(e);
    std::int32_t& hour = text::readNumVarArg(e, "savedateの第四引数は数字変数です。");
    script::expectComma(e);
    std::int32_t& minute = text::readNumVarArg(e, "savedateの第五引数は数字変数です。");
    auto t = platform::fileModifiedLocalTime(playerFile(e, slotFileName(slot)));
    if (!t) {
        // Only the month is cleared for a missing slot; day, hour and minute keep what they held.
        month = 0;
        return;
    }
    month = t->month;
    day = t->day;
    hour = t->hour;
    minute = t->minute;
}

using script::CommandEntry;
using script::CommandGroup;
// Each handler reads its own arguments from the script position, so it has to consume exactly
// those its command takes.
constexpr std::array kCommands{
    CommandEntry{"savegame", CommandGroup::RunOnly, cmdSavegame},
    CommandEntry{"loadgame", CommandGroup::RunOnly, cmdLoadgame},
    CommandEntry{"saveon", CommandGroup::RunOnly, cmdSaveon},
    CommandEntry{"saveoff", CommandGroup::RunOnly, cmdSaveoff},
    CommandEntry{"savefileexist", CommandGroup::RunOnly, cmdSavefileexist},
    CommandEntry{"savetime", CommandGroup::Both, cmdSavetime},
    CommandEntry{"savenumber", CommandGroup::DefineOnly, cmdSavenumber},
    CommandEntry{"savename", CommandGroup::DefineOnly, cmdSavename},
};

}  // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const script::CommandEntry> saveGameCommands() { return kCommands; }

}  // namespace velk::save
