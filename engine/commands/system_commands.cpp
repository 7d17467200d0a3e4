// SPDX-License-Identifier: MIT
// The commands that reach past the scenario: ending and restarting, the
// window's title, the clock, values left by an installer, files, and other
// programs beside the engine.
#include "engine/commands/system_commands.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/readers.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/menu_bar.h"
#include "platform/ascii.h"
#include "platform/desktop.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::script {
namespace {

std::int32_t& pos(Engine& e) { return e.script.buffer.position; }

// The engine's version, 2.00, times 100.
constexpr std::int32_t kEngineVersion = 200;

// The window messages a program started with a wait sends the engine: the
// first private message number (0x400 = 1024) + 10 to continue the
// scenario, + 20 to end the game.
constexpr int kMessageContinue = 1024 + 10;
constexpr int kMessageEnd = 1024 + 20;
// The pause between two looks at the queue while such a program runs: far
// below what a person notices, and the engine does not spin.
constexpr std::uint32_t kProgramPollMs = 10;

// The number of the variable of a `%` (or `$`) argument; another first byte
// ends the engine with `message`.
std::int32_t variableArgument(Engine& e, char sigil, std::string_view messageUtf8) {
    if (skipBlanks(e) != static_cast<std::uint8_t>(sigil)) shell::reportErrorf(e, "構文エラー", messageUtf8);
    ++pos(e);
    std::int32_t n = readNumber(e);
    if (sigil == '%') numVar(e, n);  // the range check, before anything else is read
    else strVar(e, n);
    return n;
}

// Three numeric variables: the first named in its own message, the other two
// share one.
std::array<std::int32_t, 3> threeNumVars(Engine& e, std::string_view firstMessage, std::string_view otherMessage) {
    std::array<std::int32_t, 3> vars{};
    vars[0] = variableArgument(e, '%', firstMessage);
    expectComma(e);
    vars[1] = variableArgument(e, '%', otherMessage);
    expectComma(e);
    vars[2] = variableArgument(e, '%', otherMessage);
    return vars;
}

void cmdEnd(Engine& e, bool) { shell::endGame(e); }

void cmdReset(Engine& e, bool) { shell::startScenario(e); }

void cmdDefinereset(Engine& e, bool) { e.script.bootCycleRequested = true; }

void cmdCaption(Engine& e, bool) { shell::setWindowTitle(e, readString(e)); }

void cmdGetversion(Engine& e, bool) {
    std::int32_t n = variableArgument(e, '%', "getversionの第一引数は数字変数です。");
    numVar(e, n) = kEngineVersion;
    applyIntLimits(e);
}

void cmdDate(Engine& e, bool) {
    auto v = threeNumVars(e, "dateの第一引数は数字変数です。", "dateの第ニ引数は数字変数です。");
    platform::LocalTime t = e.backend->localTime();
    // The two-digit year of MM/DD/YY.
    numVar(e, v[0]) = t.year % 100;
    numVar(e, v[1]) = t.month;
    numVar(e, v[2]) = t.day;
}

void cmdTime(Engine& e, bool) {
    auto v = threeNumVars(e, "timeの第一引数は数字変数です。", "timeの第ニ引数は数字変数です。");
    platform::LocalTime t = e.backend->localTime();
    numVar(e, v[0]) = t.hour;
    numVar(e, v[1]) = t.minute;
    numVar(e, v[2]) = t.second;
}

void cmdGetreg(Engine& e, bool) {
    std::int32_t n = variableArgument(e, '$', "getregの第一引数は文字変数です。");
    expectComma(e);
    std::string key = readString(e);
    expectComma(e);
    std::string value = readString(e);
    // The file is the player's, in UTF-8; a value must fit the 256-byte
    // buffer of the query with its terminator, or the query fails.
    std::filesystem::path file = platform::registryFile();
    auto found = file.empty() ? std::nullopt
                              : platform::readIniValue(file, platform::cp932ToUtf8(key), platform::cp932ToUtf8(value));
    std::optional<std::string> cp932 = found ? platform::utf8ToCp932(*found) : std::nullopt;
    strVar(e, n) = cp932 && cp932->size() <= kMaxStringBytes ? *cp932 : std::string();
}

// --check: a name the game may not reach is said where it is written.
void checkInside(Engine& e, const std::string& name) {
    if (checking(e) && !name.empty() && !e.files.staysInside(name))
        checkWarning(e, "\"" + name + "\" lies outside the game folder: the game may not reach it");
}

void cmdGetini(Engine& e, bool) {
    std::int32_t n = variableArgument(e, '$', "getiniの第一引数は文字変数です。");
    expectComma(e);
    std::string file = readString(e);
    expectComma(e);
    std::string section = readString(e);
    expectComma(e);
    std::string key = readString(e);
    checkInside(e, file);
    // A game's ini file is cp932 like its scenario; the reader keeps 255
    // bytes of a value.
    auto found = file.empty() ? std::nullopt : platform::readIniValue(e.files.resolve(file), section, key);
    strVar(e, n) = platform::cutCp932(found.value_or(std::string()), kMaxStringBytes);
}

// A file that cannot be made is left alone: the game goes on.
void cmdFilecreate(Engine& e, bool) {
    std::string name = readString(e);
    checkInside(e, name);
    stopIfChecking(e);
    if (!name.empty()) e.files.createEmpty(name);
}

void cmdFileremove(Engine& e, bool) {
    std::string name = readString(e);
    checkInside(e, name);
    stopIfChecking(e);
    if (!name.empty()) e.files.remove(name);
}

// The player's word before the game starts a program or opens something on
// the desktop: asked once a game and target, in the window, and kept in the
// player's configuration. A headless run starts and opens nothing, and asks
// nothing.
bool playerAllows(Engine& e, const std::string& targetUtf8, const char* questionUtf8) {
    if (e.shell.options.headless) return true;
    std::error_code ec;
    const std::string game = std::filesystem::current_path(ec).string();
    const std::filesystem::path file = platform::consentFile();
    if (const std::optional<bool> kept = platform::storedConsent(file, game, targetUtf8)) {
        shell::trace(e, "consent", std::string(*kept ? "yes " : "no ") + targetUtf8);
        return *kept;
    }
    const std::string text = std::string(questionUtf8) + "\n" + targetUtf8 + "\n許可しますか？（答えは次からも使います）";
    const bool yes = shell::askYesNo(e, text.c_str(), "確認");
    platform::storeConsent(file, game, targetUtf8, yes);
    return yes;
}

// What the desktop may open without asking: a web or mail address.
bool plainAddress(std::string_view target) {
    for (std::string_view scheme : {"http://", "https://", "mailto:"})
        if (target.size() >= scheme.size() && platform::equalFoldedAscii(target.substr(0, scheme.size()), scheme))
            return true;
    return false;
}

void cmdShell(Engine& e, bool) {
    std::string target = platform::cp932ToUtf8(readString(e));
    stopIfChecking(e);
    shell::trace(e, "shell", target);
    if (target.empty()) return;
    if (!plainAddress(target) && !playerAllows(e, target, "このゲームが次のものを開こうとしています：")) return;
    e.backend->openWithDesktop(target);
}

// A program named with a folder is a game file; a bare name is looked up in
// PATH.
std::vector<std::string> programArguments(platform::GameFiles& files, std::string_view cp932Line) {
    std::vector<std::string> argv = platform::splitCommandLine(cp932Line);
    for (std::size_t i = 0; i < argv.size(); ++i) {
        bool gameFile = i == 0 && argv[i].find_first_of("/\\") != std::string::npos;
        // Absolute: a relative name without '/' would be looked up in PATH.
        argv[i] = gameFile ? files.absolute(argv[i]).string() : platform::cp932ToUtf8(argv[i]);
    }
    return argv;
}

void waitForProgram(Engine& e) {
    for (;;) {
        shell::waitingForPlayer(e, platform::PlayerWait::Program);
        if (shell::pumpMessages(e)) {
            if (e.shell.messageId != platform::MessageKind::User) continue;
            if (e.shell.inputValue1 == kMessageContinue) return;
            if (e.shell.inputValue1 == kMessageEnd) shell::endGame(e);
            continue;
        }
        // A program that ended without a word lets the game go on.
        if (!e.backend->programRunning()) return;
        shell::sleepMs(e, kProgramPollMs);
    }
}

void cmdWinexec(Engine& e, bool) {
    std::string line = readString(e);
    expectComma(e);
    bool wait = readNumber(e) != 0;
    stopIfChecking(e);
    // The music and the CD stop here once the sound modules exist.
    shell::trace(e, "exec", platform::cp932ToUtf8(line) + (wait ? " 1" : " 0"));
    std::vector<std::string> argv = programArguments(e.files, line);
    if (argv.empty()) return;
    if (!playerAllows(e, argv[0], "このゲームが次のプログラムを起動しようとしています：")) return;
    if (!e.backend->startProgram(argv, wait)) return;
    if (!wait) return;
    shell::trace(e, "wait", "program");
    waitForProgram(e);
}

void cmdMinimizewindow(Engine& e, bool) { shell::minimizeWindow(e); }

void cmdIe(Engine& e, bool) {
    std::string file = e.files.absolute(readString(e)).string();
    stopIfChecking(e);
    shell::trace(e, "browser", file);
    e.backend->openWithDesktop(file);
    // The page is shown beside the window; the game waits until the player
    // says it is done with it.
    e.backend->notice(platform::sj("ブラウザでページを開きました。読み終えたら閉じてください。"),
                      platform::sj("閉じる"));
}

void cmdNoloaderror(Engine& e, bool) { e.images.noLoadError = true; }

void cmdModeKanade(Engine& e, bool) { e.shell.modeKanade = true; }

constexpr std::array kCommands = {
    CommandEntry{"end", CommandGroup::Both, cmdEnd},
    CommandEntry{"reset", CommandGroup::RunOnly, cmdReset},
    CommandEntry{"definereset", CommandGroup::Both, cmdDefinereset},
    CommandEntry{"caption", CommandGroup::Both, cmdCaption},
    CommandEntry{"getversion", CommandGroup::Both, cmdGetversion},
    CommandEntry{"date", CommandGroup::Both, cmdDate},
    CommandEntry{"time", CommandGroup::Both, cmdTime},
    CommandEntry{"getreg", CommandGroup::Both, cmdGetreg},
    CommandEntry{"getini", CommandGroup::Both, cmdGetini},
    CommandEntry{"filecreate", CommandGroup::Both, cmdFilecreate},
    CommandEntry{"fileremove", CommandGroup::Both, cmdFileremove},
    CommandEntry{"shell", CommandGroup::Both, cmdShell},
    CommandEntry{"winexec", CommandGroup::Both, cmdWinexec},
    CommandEntry{"minimizewindow", CommandGroup::RunOnly, cmdMinimizewindow},
    CommandEntry{"ie", CommandGroup::RunOnly, cmdIe},
    CommandEntry{"noloaderror", CommandGroup::DefineOnly, cmdNoloaderror},
    CommandEntry{"mode_kanade", CommandGroup::DefineOnly, cmdModeKanade},
};

}  // namespace

std::span<const CommandEntry> systemCommands() { return kCommands; }

}  // namespace velk::script
