// SPDX-License-Identifier: MIT
#pragma once
// The save module's face to the rest of the engine: the save point the
// interpreter takes at every empty page, the save slots, the persistent files
// the waits write and the right-click menu the waits open.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/command_entry.h"
#include "engine/core/save_state.h"

namespace velk {
struct Engine;
}

namespace velk::save {

// Two-way serializer: one routine reads and writes every field, so the two
// orders cannot differ. Integers are 4 bytes little-endian, strings end with
// a NUL. Reading past the end gives 0 and empty strings.
class SaveStream {
public:
    // Writes from byte `at` of `out` on, growing it when needed and never
    // shrinking it: the bytes written end at size().
    static SaveStream writer(std::vector<std::uint8_t>& out, std::size_t at = 0) { return SaveStream(&out, {}, at); }
    static SaveStream reader(std::span<const std::uint8_t> in) { return SaveStream(nullptr, in, 0); }
    // The end of what was written (or read so far).
    std::size_t size() const { return at_; }

    bool reading() const { return out_ == nullptr; }
    // Inline: the save point writes thousands of them before every
    // statement of an empty page.
    void integer(std::int32_t& v) {
        if (reading()) {
            readInteger(v);
            return;
        }
        const auto u = static_cast<std::uint32_t>(v);
        std::uint8_t* p = room(4);
        p[0] = static_cast<std::uint8_t>(u);
        p[1] = static_cast<std::uint8_t>(u >> 8);
        p[2] = static_cast<std::uint8_t>(u >> 16);
        p[3] = static_cast<std::uint8_t>(u >> 24);
    }
    void string(std::string& s);
    // Other integral values (bool, int, unsigned colours) through an int.
    template <typename T>
    void value(T& v) {
        std::int32_t i = static_cast<std::int32_t>(v);
        integer(i);
        if (reading()) {
            if constexpr (std::is_same_v<T, bool>)
                v = i != 0;
            else
                v = static_cast<T>(i);
        }
    }
    // Reading: a value the file cannot hold (a count too large, an offset
    // outside the scenario) marks the stream damaged.
    void markDamaged() { damaged_ = true; }
    bool damaged() const { return damaged_; }

private:
    SaveStream(std::vector<std::uint8_t>* out, std::span<const std::uint8_t> in, std::size_t at)
        : out_(out), in_(in), at_(at) {}
    // Room for n more bytes at the cursor; the buffer keeps its size from
    // one save point to the next, so writing a point neither allocates nor
    // clears memory.
    std::uint8_t* room(std::size_t n) {
        if (at_ + n > out_->size()) grow(n);
        std::uint8_t* p = out_->data() + at_;
        at_ += n;
        return p;
    }
    void grow(std::size_t n);
    void readInteger(std::int32_t& v);
    std::vector<std::uint8_t>* out_;
    std::span<const std::uint8_t> in_;
    std::size_t at_ = 0;
    bool damaged_ = false;
};

void resetSaveBoot(Engine& e);
void resetSaveRun(Engine& e);

// The path of a player file (save slot, persistent file) by its name.
std::filesystem::path playerFile(Engine& e, const std::string& name);
// "save%d.dat".
std::string slotFileName(int slot);

// The interpreter, before a statement at an empty page (run mode).
void takeSavePoint(Engine& e);
// Writes the slot from the save point; false (after telling the player)
// when it could not be written.
bool saveGame(Engine& e, int slot);
// Reads the slot and continues the scenario at its page; false when the
// slot's file does not exist.
bool loadGame(Engine& e, int slot);
// The same for a player file of another name (the quick save, the
// automatic save), traced as `traceEvent traceDetail` (nothing when the
// event is empty). A write that fails tells the player only when asked.
bool saveToFile(Engine& e, const std::string& name, std::string_view traceEvent, std::string_view traceDetail,
                bool tellFailure);
bool loadFromFile(Engine& e, const std::string& name, std::string_view traceEvent, std::string_view traceDetail);
// Fields 1-75 of the save file, either way. `stackAt`, when given, gets
// where the call stack (field 50) begins in the stream.
void serializeState(Engine& e, SaveStream& io, std::size_t* stackAt = nullptr);

struct LineColon {
    std::int32_t line = 0;
    std::int32_t colons = 0;
};
LineColon positionToLineColon(const Engine& e, std::int32_t position);
// Stops the engine with "セーブデータが壊れています。" when the scenario has
// no such place.
std::int32_t lineColonToPosition(Engine& e, std::int32_t line, std::int32_t colons);

// The scenario changed under the running game: the save point's positions
// (where it goes on, the returns and loops of its stack) through `map`.
void scenarioReplaced(Engine& e, const std::function<std::int32_t(std::int32_t)>& map);

// The error box's save (errorsave): slot 999, when a save point exists.
void errorSave(Engine& e);

// Writes the persistent files (read marks, globals, settings, logs).
void writeSystemFiles(Engine& e);
// The boot cycle's reads: the global variables before the define block, the
// logs and then the settings after it; the read marks at kidokuskip.
void readGlobals(Engine& e);
void readLogs(Engine& e);
void readEnvData(Engine& e);
void readKidoku(Engine& e);
// globalon, filelog, labellog.
std::span<const script::CommandEntry> systemFileCommands();

// The right-click menu: code -1 for the player's right click, 0-9 for a
// function asked for by the scenario.
void rightClickMenu(Engine& e, int code);
// The pad's X at a click wait: the text window leaves the screen until a
// click (or X again), where the game lets the right click in.
void hideWindowForPad(Engine& e);
// The slot menu: the 0-based slot chosen, or -1; `name` gets the slot word
// and number of the chosen slot.
int slotMenu(Engine& e, bool saving, std::string& name);
// The confirmation: 1 yes, 0 no, -1 cancelled.
int yesNoBox(Engine& e, const std::string& message);
// roff, rlookback, rgosub, rmenu, systemcall.
std::span<const script::CommandEntry> rightMenuCommands();

// savegame, loadgame, saveon, saveoff, savefileexist, savetime, savenumber, savename.
std::span<const script::CommandEntry> saveGameCommands();

}  // namespace velk::save
