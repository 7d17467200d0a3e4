// SPDX-License-Identifier: MIT
// The save module's resets and the persistent files: settings, global
// variables, read marks and the logs of files and labels seen.
#include "engine/save/save.h"

#include <algorithm>
#include <charconv>

#include "archive/scenario_keys.h"
#include "engine/save/rollback.h"
#include "engine/core/menu_resource.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/text/text_window.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::save {

namespace {

// Each persistent file is far smaller: gloval.sav holds 3,896 records, each
// an int and a string; kidoku.dat a bit per scenario byte (at most 640 KB).
// 64 MB refuses a hostile size without refusing any real file.
constexpr std::size_t kMaxSystemFileBytes = 64u << 20;

constexpr const char* kEnvData = "envdata";
constexpr const char* kGlobals = "gloval.sav";
constexpr const char* kKidoku = "kidoku.dat";
constexpr const char* kFileLogName = "Vevurura.dat";
constexpr const char* kLabelLogName = "Velkllog.dat";

// A log entry holds at most 511 bytes (512 with its terminator).
constexpr std::size_t kMaxLogEntry = 511;

void writeFile(Engine& e, const char* name, const std::vector<std::uint8_t>& bytes) {
    // A file that cannot be written is skipped: the next wait tries again.
    script::stopIfChecking(e);
    const auto file = playerFile(e, name);
    // Most writes find the file as it was (the settings seldom change between
    // two long waits): left alone, it costs the disk no flush.
    if (const auto held = platform::readPlayerFile(file, bytes.size()); held && *held == bytes) return;
    // The player's files may be in the game folder, which the engine has listed.
    if (platform::replaceFileDurably(file, bytes.data(), bytes.size())) e.files.invalidate();
}

std::optional<std::vector<std::uint8_t>> readFile(Engine& e, const char* name) {
    return platform::readPlayerFile(playerFile(e, name), kMaxSystemFileBytes);
}

// The settings file's fields, written and read by one routine.
struct EnvData {
    std::int32_t fullScreen = 0;
    std::int32_t soundOn = 1;
    std::int32_t textSpeed = 1;
    std::int32_t clickPage = 0;
    std::string face;
    std::int32_t cdOn = 1;
    std::string cdDrive;
    std::int32_t voice = 0;
    std::int32_t effect = 0;
    std::int32_t music = 0;
    std::int32_t skipReadOnly = 0;
};

void envFields(SaveStream& io, EnvData& d) {
    io.integer(d.fullScreen);
    io.integer(d.soundOn);
    io.integer(d.textSpeed);
    io.integer(d.clickPage);
    io.string(d.face);
    io.integer(d.cdOn);
    io.string(d.cdDrive);
    io.integer(d.voice);
    io.integer(d.effect);
    io.integer(d.music);
    io.integer(d.skipReadOnly);
}

void postCommand(Engine& e, int id) {
    platform::Message m;
    m.kind = platform::MessageKind::Command;
    m.value = id;
    e.backend->postMessage(m);
}

// "%d\n", then every entry between quotes, scrambled with the scenario key.
std::vector<std::uint8_t> encodeLog(const script::NameLog& log) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < std::min(log.count, script::kNameLogCapacity); ++i) {
        const std::string& name = log.names[i];
        if (name.size() > kMaxLogEntry) continue;
        // A byte that scrambles into a quote would end the entry early on
        // reading and spoil every entry after it; such a name is left out
        // (it is logged again when it is next seen).
        if (std::any_of(name.begin(), name.end(), [](char c) {
                return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ archive::kScenarioKey) == '"';
            }))
            continue;
        entries.push_back(name);
    }
    std::string text = std::to_string(entries.size()) + "\n";
    for (const std::string& name : entries) {
        text += '"';
        for (char c : name) text += static_cast<char>(static_cast<std::uint8_t>(c) ^ archive::kScenarioKey);
        text += '"';
    }
    return {text.begin(), text.end()};
}

void decodeLog(const std::vector<std::uint8_t>& bytes, script::NameLog& log) {
    std::size_t at = 0;
    while (at < bytes.size() && bytes[at] != '\n') ++at;
    long count = 0;
    std::from_chars(reinterpret_cast<const char*>(bytes.data()), reinterpret_cast<const char*>(bytes.data() + at),
                    count);
    ++at;
    count = std::clamp<long>(count, 0, static_cast<long>(script::kNameLogCapacity));
    for (long n = 0; n < count; ++n) {
        if (at >= bytes.size() || bytes[at] != '"') return;
        const std::size_t start = ++at;
        while (at < bytes.size() && bytes[at] != '"') ++at;
        if (at >= bytes.size()) return;  // an entry cut off by the end of the file
        std::string name;
        for (std::size_t i = start; i < at && name.size() < kMaxLogEntry; ++i)
            name += static_cast<char>(bytes[i] ^ archive::kScenarioKey);
        ++at;
        if (!name.empty() && name.find('\0') == std::string::npos) script::addToLog(log, name);
    }
}

}  // namespace

void resetSaveBoot(Engine& e) {
    SaveState& s = e.save;
    s.point.assign(kSavePointReserve, 0);
    s.pointSize = 0;
    s.pointTaken = s.pointFinished = false;
    s.savingAllowed = true;
    s.slotCount = kDefaultSlotCount;
    s.saveTitle = platform::sj("＜セーブ＞");
    s.loadTitle = platform::sj("＜ロード＞");
    s.slotWord = platform::sj("しおり");
    s.globalOn = s.fileLogOn = s.labelLogOn = false;
    s.rightClickMode = RightClickMode::Hide;
    s.rightMenu.clear();
    s.rightGosubLabel.clear();
    forgetHistory(e);
    s.rollback.request = RollbackRequest::None;
}

void resetSaveRun(Engine& e) {
    e.save.savingAllowed = true;
    // A run begins afresh: the pages of the one before are not gone back to.
    forgetHistory(e);
}

void writeSystemFiles(Engine& e) {
    SaveState& s = e.save;
    if (e.text.kidoku.present) writeFile(e, kKidoku, e.text.kidoku.bits);
    if (s.globalOn) {
        std::vector<std::uint8_t> bytes;
        SaveStream io = SaveStream::writer(bytes);
        for (std::int32_t n = script::kLocalVariableCount; n < script::kVariableCount; ++n) {
            io.integer(e.script.numVars.values[static_cast<std::size_t>(n)]);
            io.string(e.script.strVars.values[static_cast<std::size_t>(n)]);
        }
        bytes.resize(io.size());
        writeFile(e, kGlobals, bytes);
    }
    EnvData d;
    d.fullScreen = e.shell.fullScreen ? 1 : 0;
    d.soundOn = e.input.soundOn ? 1 : 0;
    d.textSpeed = e.input.textSpeedIndex;
    d.clickPage = e.input.pageMode ? 1 : 0;
    d.face = e.text.window.currentFace;
    d.cdOn = e.input.cdOn ? 1 : 0;
    d.cdDrive = e.sound.cdDrive;
    d.voice = e.sound.voiceAttenuation;
    d.effect = e.sound.effectAttenuation;
    d.music = e.sound.musicAttenuation;
    d.skipReadOnly = e.input.skipReadOnly ? 1 : 0;
    std::vector<std::uint8_t> env;
    SaveStream io = SaveStream::writer(env);
    envFields(io, d);
    env.resize(io.size());
    writeFile(e, kEnvData, env);
    if (s.fileLogOn) writeFile(e, kFileLogName, encodeLog(e.script.fileLog));
    if (s.labelLogOn) writeFile(e, kLabelLogName, encodeLog(e.script.labelLog));
}

void readGlobals(Engine& e) {
    auto bytes = readFile(e, kGlobals);
    if (!bytes) return;  // the boot reset left them 0 and empty
    SaveStream io = SaveStream::reader(*bytes);
    for (std::int32_t n = script::kLocalVariableCount; n < script::kVariableCount; ++n) {
        io.integer(e.script.numVars.values[static_cast<std::size_t>(n)]);
        io.string(e.script.strVars.values[static_cast<std::size_t>(n)]);
    }
}

void readLogs(Engine& e) {
    if (e.save.fileLogOn)
        if (auto bytes = readFile(e, kFileLogName)) decodeLog(*bytes, e.script.fileLog);
    if (e.save.labelLogOn)
        if (auto bytes = readFile(e, kLabelLogName)) decodeLog(*bytes, e.script.labelLog);
}

void readEnvData(Engine& e) {
    auto bytes = readFile(e, kEnvData);
    if (!bytes) return;
    EnvData d;
    SaveStream io = SaveStream::reader(*bytes);
    envFields(io, d);
    text::TextWindow& tw = e.text.window;
    tw.currentFace = d.face;
    tw.faceInUse = d.face;
    using namespace resources;
    if (d.fullScreen == 1) postCommand(e, kMenuFullScreen);
    if (d.soundOn == 0) postCommand(e, kMenuSoundOff);
    if (d.cdOn == 0) postCommand(e, kMenuCdOff);
    if (d.skipReadOnly == 0) postCommand(e, kMenuReadSkipOff);
    if (d.clickPage == 1) postCommand(e, kMenuClickPage);
    if (d.textSpeed >= 0 && d.textSpeed <= 2) postCommand(e, kMenuSpeedSlow + d.textSpeed);
    if (d.face == tw.defaultFace) {
        postCommand(e, kMenuDefaultFont);
    } else {
        const auto& faces = text::menuFontFaces();
        auto it = std::find(faces.begin(), faces.end(), d.face);
        if (it != faces.end()) postCommand(e, static_cast<int>(it - faces.begin()));
    }
    // 0-100 attenuations; a damaged file cannot make a sound louder than full
    // or quieter than silent.
    e.sound.voiceAttenuation = std::clamp(d.voice, 0, sound::kSilent);
    e.sound.effectAttenuation = std::clamp(d.effect, 0, sound::kSilent);
    e.sound.musicAttenuation = std::clamp(d.music, 0, sound::kSilent);
    e.sound.cdDrive = d.cdDrive;
    // The posted commands take effect before the scenario starts: up to 100
    // messages are dispatched. A look that finds the queue empty ends it, as
    // a look that finds nothing costs no time on the desktop this follows;
    // here an empty look waits for the host (1 ms, or 1 ms of virtual time),
    // and 100 of them held every start back by a tenth of a second.
    for (int i = 0; i < 100; ++i)
        if (!shell::pumpMessages(e)) break;
}

void readKidoku(Engine& e) {
    text::KidokuMap& kidoku = e.text.kidoku;
    if (auto bytes = readFile(e, kKidoku))
        std::copy_n(bytes->begin(), std::min(bytes->size(), kidoku.bits.size()), kidoku.bits.begin());
}

namespace {

void cmdGlobalon(Engine& e, bool) { e.save.globalOn = true; }
void cmdFilelog(Engine& e, bool) { e.save.fileLogOn = true; }
void cmdLabellog(Engine& e, bool) { e.save.labelLogOn = true; }

using script::CommandEntry;
using script::CommandGroup;
constexpr std::array kCommands{
    CommandEntry{"globalon", CommandGroup::DefineOnly, cmdGlobalon},
    CommandEntry{"filelog", CommandGroup::DefineOnly, cmdFilelog},
    CommandEntry{"labellog", CommandGroup::DefineOnly, cmdLabellog},
};

}  // namespace

std::span<const script::CommandEntry> systemFileCommands() { return kCommands; }

}  // namespace velk::save
