// SPDX-License-Identifier: MIT
// The program entry: command line, single instance, colour depth, working
// folder, temporary folder, window; then the engine's cycles.
#include "engine/app/program.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/menu_resource.h"
#include "engine/save/window_settings.h"
#include "engine/app/checker.h"
#include "engine/core/scenario_file.h"
#include "engine/core/engine.h"
#include "engine/core/trace.h"
#include "engine/app/window_proc.h"
#include "engine/text/speech.h"
#include "platform/encoding.h"
#include "platform/fonts.h"
#include "platform/files.h"
#include "platform/program_module.h"
#include "platform/script_loader.h"
#include "engine/app/run_loop.h"
#include "engine/core/menu_bar.h"

namespace velk::shell {
namespace {

// Takes the program from its command line to a running engine and back to an exit status.
// parseOptions fills Options, velkoraMain settles the paths and the game folder, and --check
// branches off to a headless checker before any window, trace or lock exists. Otherwise the
// backend is built and wrapped, the options are copied into the engine's state, and a chain of
// start-up steps runs, each only if the one before it succeeded. The order matters: relative paths
// are resolved before the working folder changes, and the temporary folder and the instance lock
// are given up after the engine has ended.
constexpr const char* kUsage =
    "usage: velkora [--headless] [--input FILE] [--record FILE] [--trace FILE] [--screenshot-dir DIR]\n"
    "               [--max-time MS] [--audio-out FILE] [--scenario-encoding utf-8] [--self-voicing]\n"
    "               [--scale 1|2|3|fit|fill] [--smooth] [--continue] [--reload] [--start-at LABEL|N.txt:LINE]\n"
    "               [--set %N=NUMBER|$N=TEXT]... [GAME_DIR]\n"
    "       velkora --check [--scenario-encoding utf-8] [GAME_DIR]\n"
    "       velkora --help | --version\n"
    "\n"
    "Runs the game in GAME_DIR (default: the program's own folder when a game is there, else\n"
    "the installed sample game).\n"
    "  --headless          no window, no sound device; virtual time (also when there is no display)\n"
    "  --input FILE        the player's actions, one per line (see the README)\n"
    "  --record FILE       write the player's actions as an input script that replays this run\n"
    "  --trace FILE        one line per observable event\n"
    "  --screenshot-dir D  where the input's screenshots go (default: the current folder)\n"
    "  --max-time MS       end after MS ms of engine time, exit status 3\n"
    "  --audio-out FILE    write the mixed sound as a WAV file (44.1 kHz stereo, from engine time 0)\n"
    "  --check             check the whole scenario and print what is wrong, FILE:LINE: error: ...;\n"
    "                      nothing is shown, played or written; exit status 1 when there are errors\n"
    "  --scenario-encoding utf-8\n"
    "                      the scenario files are UTF-8 even without a byte-order mark\n"
    "  --self-voicing      read the game aloud (the desktop's speech service; traced as speak)\n"
    "  --scale 1|2|3|fit|fill\n"
    "                      the window shows the picture this many times as large (fit: the largest\n"
    "                      whole scale the desktop allows; fill: as large as the desktop allows, at\n"
    "                      any scale), for this run; headless: no effect\n"
    "  --smooth            smooth scaling instead of whole pixels, for this run\n"
    "  --continue          start where the last play ended (its automatic save)\n"
    "  --reload            for authors: a change to the scenario files is taken up where the game\n"
    "                      is (also Shift+R); Shift+D shows where the game is\n"
    "  --start-at PLACE    after the define block, start at the label PLACE or the line N.txt:LINE\n"
    "                      instead of *start\n"
    "  --set %N=NUMBER, --set $N=TEXT\n"
    "                      give a variable (a number or an alias) its value before the first\n"
    "                      statement runs; may be repeated\n";

// The command line as parsed, before anything acts on it. The paths stay as typed until
// velkoraMain makes them absolute, and an empty optional means that the option was not given,
// which for gameDir starts the search for a game.
struct Options {
    bool headless = false;
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> trace;
    std::optional<std::filesystem::path> screenshotDir;
    std::optional<std::filesystem::path> audioOut;
    // 0 stands for "not given"; the parser refuses a written 0, so the two cannot be confused.
    std::uint32_t maxTime = 0;
    bool scenarioUtf8 = false;
    bool selfVoicing = false;
    std::optional<platform::WindowScale> scale;
    bool smooth = false;
    bool continueGame = false;
    bool check = false;
    bool reload = false;
    std::optional<std::string> startAt;
    std::vector<shell::VariablePreset> presets;
    std::optional<std::filesystem::path> gameDir;
};

// --set %N=NUMBER or $N=TEXT (UTF-8, as given); nothing for a value of
// another form.
std::optional<VariablePreset> presetFrom(const std::string& written) {
    // The first equals sign splits, so "$1=a=b" gives the name "1" and the value "a=b". Requiring
    // it at index 2 or later refuses an empty name such as "%=55".
    const std::size_t equals = written.find('=');
    if (written.size() < 3 || (written[0] != '%' && written[0] != '$') || equals == std::string::npos || equals < 2)
        return std::nullopt;
    VariablePreset p;
    p.text = written[0] == '$';
    // Both parts are turned into CP932, and text that has no form there makes the whole preset
    // invalid. "$5=" is accepted and gives an empty text.
    const auto name = platform::utf8ToCp932(written.substr(1, equals - 1));
    const auto value = platform::utf8ToCp932(written.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    p.name = *name;
    p.value = *value;
    if (!p.text) {
        std::int32_t n = 0;
        // Only a test: n is dropped and the preset keeps the number as text. The end check refuses
        // "12a", and from_chars itself refuses an empty value, a leading plus sign and a number
        // beyond 32 bits.
        const auto [end, ec] = std::from_chars(p.value.data(), p.value.data() + p.value.size(), n);
        if (ec != std::errc() || end != p.value.data() + p.value.size()) return std::nullopt;
    }
    return p;
}

// Parses the command line; on a mistake prints why and gives nothing.
std::optional<Options> parseOptions(int argc, char** argv, bool& done) {
    // Three results are told apart: nothing for a mistake already printed, options with done set
    // when --help or --version has given its answer, and options with done clear for a run.
    Options o;
    done = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument by moving the loop's own i, so the loop does not see it again.
        // It is taken whatever it looks like: "--trace --check" names a trace file "--check" and
        // does not switch checking on.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << "velkora: " << name << " needs a value\n" << kUsage;
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        // Answers at once, leaving later arguments unread; a mistake earlier on the line has
        // already ended the parse.
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            done = true;
            return o;
        } else if (a == "--version") {
            std::cout << "velkora " << VELKORA_VERSION << "\n";
            done = true;
            return o;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--self-voicing") {
            o.selfVoicing = true;
        } else if (a == "--input") {
            auto v = value("--input");
            if (!v) return std::nullopt;
            o.input = *v;
        } else if (a == "--record") {
            auto v = value("--record");
            if (!v) return std::nullopt;
            o.record = *v;
        } else if (a == "--trace") {
            auto v = value("--trace");
            if (!v) return std::nullopt;
            o.trace = *v;
        } else if (a == "--screenshot-dir") {
            auto v = value("--screenshot-dir");
            if (!v) return std::nullopt;
            o.screenshotDir = *v;
        } else if (a == "--audio-out") {
            auto v = value("--audio-out");
            if (!v) return std::nullopt;
            o.audioOut = *v;
        } else if (a == "--max-time") {
            auto v = value("--max-time");
            if (!v) return std::nullopt;
            // The target is unsigned, so a minus sign is refused as well as anything above
            // 4294967295. The comparison with the end refuses a unit, as in "500ms".
            auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), o.maxTime);
            if (ec != std::errc() || p != v->data() + v->size() || o.maxTime == 0) {
                std::cerr << "velkora: --max-time needs a positive number of milliseconds\n";
                return std::nullopt;
            }
        } else if (a == "--scenario-encoding") {
            auto v = value("--scenario-encoding");
            if (!v) return std::nullopt;
            if (*v != "utf-8" && *v != "cp932") {
                std::cerr << "velkora: --scenario-encoding is utf-8 or cp932\n";
                return std::nullopt;
            }
            // Assigned rather than only switched on, so a later cp932 takes back an earlier utf-8.
            o.scenarioUtf8 = *v == "utf-8";
        } else if (a == "--scale") {
            auto v = value("--scale");
            if (!v) return std::nullopt;
            o.scale = save::windowScaleFromName(*v);
            if (!o.scale) {
                std::cerr << "velkora: --scale is 1, 2, 3, fit or fill\n";
                return std::nullopt;
            }
        } else if (a == "--smooth") {
            o.smooth = true;
        } else if (a == "--continue") {
            o.continueGame = true;
        } else if (a == "--reload") {
            o.reload = true;
        } else if (a == "--start-at") {
            auto v = value("--start-at");
            if (!v) return std::nullopt;
            // The conversion is tried here only to refuse a bad place early; velkoraMain repeats
            // it and uses the result without a test, which holds because of this check.
            if (v->empty() || !platform::utf8ToCp932(*v)) {
                std::cerr << "velkora: --start-at needs a label or N.txt:LINE\n";
                return std::nullopt;
            }
            o.startAt = *v;
        } else if (a == "--set") {
            auto v = value("--set");
            if (!v) return std::nullopt;
            auto preset = presetFrom(*v);
            if (!preset) {
                std::cerr << "velkora: --set takes %N=NUMBER or $N=TEXT (N a variable's number or an alias), not " << *v
                          << "\n";
                return std::nullopt;
            }
            o.presets.push_back(std::move(*preset));
        } else if (!a.empty() && a[0] == '-') {
            // Anything beginning with a dash that matched no option ends here, a lone "-"
            // included. A game folder whose name begins with a dash has to be written with a path
            // before it, as in "./-game".
            std::cerr << "velkora: unknown option " << a << "\n" << kUsage;
            return std::nullopt;
        } else if (!o.gameDir) {
            o.gameDir = a;
        } else {
            std::cerr << "velkora: only one game folder can be given\n" << kUsage;
            return std::nullopt;
        }
    }
    return o;
}

// A start-up refusal: the box, then the end (status 1: a refusal is no success).
int refuseStart(Engine& e, const char* messageUtf8) {
    // The messages are UTF-8 literals, while the box takes CP932, hence the conversion here and
    // the way back for the title on the error stream and in the trace. The error stream gets the
    // text only when there is a window; the trace calls are made in both cases, error first and
    // exit after it.
    std::string title = platform::sj("起動エラー");
    std::string text = platform::sj(messageUtf8);
    if (!e.backend->headless()) std::cerr << platform::cp932ToUtf8(title) << '\n' << messageUtf8 << '\n';
    e.backend->messageBox(title, text, platform::BoxKind::Error, platform::BoxButtons::Ok);
    trace(e, "error", std::string(platform::cp932ToUtf8(title)) + " " + messageUtf8);
    trace(e, "exit", std::to_string(kExitError));
    return kExitError;
}

// The window's name until the scenario's `caption`: the game folder's, or
// the engine's for a folder without a name of its own (the root).
std::string windowTitleOf(const std::filesystem::path& gameDir) {
    // A trailing slash leaves a path without a file name: "/games/foo/" has an empty one, its
    // parent "/games/foo" gives "foo". The root is its own parent, so its name stays empty and the
    // engine's is used.
    std::filesystem::path folder = gameDir.lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();
    std::string name = folder.filename().string();
    return name.empty() ? "Velkora" : name;
}

// --check: the checker runs on a headless engine that never leaves its
// memory; no instance lock, no temporary folder, nothing written.
int checkGameFolder(const std::filesystem::path& gameDir, bool scenarioUtf8) {
    // The folder has to be entered first, since the checker works on the game in the working
    // folder.
    if (!platform::setWorkingFolder(gameDir)) {
        std::cerr << "velkora: cannot enter the game folder " << gameDir.string() << "\n";
        return kExitUsage;
    }
    // Declared before the engine, which is given only a raw pointer to it: locals are destroyed in
    // reverse order, so the backend outlives the engine.
    std::unique_ptr<platform::Backend> backend = platform::createHeadlessBackend({});
    std::unique_ptr<Engine> engine = makeEngine(backend.get());
    Engine& e = *engine;
    e.shell.options.headless = true;
    e.shell.options.scenarioUtf8 = scenarioUtf8;
    if (!script::scenarioPresent(e)) {
        std::cerr << "velkora: no scenario in " << gameDir.string() << " (0.txt...99.txt, velkscn.dat or velk_sec.dat)\n";
        return kExitUsage;
    }
    // The number of errors is folded into one status, so one error and three hundred end alike. A
    // folder that cannot be checked at all gives kExitUsage instead, and a script can tell the two
    // apart.
    return script::checkGame(e, std::cout) > 0 ? kExitError : kExitOk;
}

// VELKORA_AUTHOR set (and not 0): the author's switch for every run, as
// --reload is for one.
bool authorSetting() {
    // Only an unset or empty variable and exactly "0" mean off; "false" or "00" switch the
    // author's mode on.
    const char* v = std::getenv("VELKORA_AUTHOR");
    return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

void watchScenario(Engine& e, const std::filesystem::path& gameDir) {
    auto watch = std::make_unique<platform::ScenarioWatch>(gameDir);
    // A watch that could not start does not stop the game. It is handed to the author state all
    // the same, and only the message tells the author to reload by hand.
    if (!watch->active())
        std::cerr << "velkora: the game folder's changes cannot be watched; Shift+R reloads the scenario\n";
    e.shell.author.watch = std::move(watch);
}

// The engine's own temporary folder, after the ones earlier runs left behind
// when they were killed or crashed are gone (their extracted sounds and
// movies would otherwise stay in the temporary folder for good).
bool makeTempFolder(Engine& e) {
    // The sweep comes first, while this run has no folder of its own that it could meet.
    platform::removeAbandonedTempFolders();
    return e.shell.tempFolder.create();
}

// With no game folder named: the program's own folder when a game ships
// with its engine beside it (it holds a scenario), else the sample game of
// an installed tree, said on the error stream; never a system folder such
// as /usr/bin taken for a game.
std::optional<std::filesystem::path> gameWithoutAFolderGiven() {
    const std::optional<std::filesystem::path> own = platform::programFolder();
    if (!own) return std::nullopt;
    std::vector<std::string> scenarios{"velkscn.dat", "velk_sec.dat"};
    // The numbered names run from 0.txt to one below kScenarioFileCount. One file out of the whole
    // list is enough for the folder to count as a game.
    for (std::size_t n = 0; n < script::kScenarioFileCount; ++n) scenarios.push_back(std::to_string(n) + ".txt");
    if (platform::folderHoldsAnyOf(*own, scenarios)) return own;
    std::optional<std::filesystem::path> demo = platform::installedSampleGame();
    if (demo) std::cerr << "velkora: no game folder given: playing the sample game in " << demo->string() << "\n";
    return demo;
}

}  // namespace

// Mistakes in the options, the folders or the files named give kExitUsage and a line on the error
// stream. Once the engine exists, the refusals made through refuseStart also show a box and give
// kExitError. An end from inside the engine brings its own status.
int velkoraMain(int argc, char** argv, const platform::EndSignals* endSignals, const BackendWrap& wrap) {
    bool done = false;
    auto options = parseOptions(argc, argv, done);
    if (!options) return kExitUsage;
    if (done) return kExitOk;

    namespace fs = std::filesystem;
    // Handed to the filesystem calls below so that they report a failure here instead of throwing.
    std::error_code ec;
    // Paths on the command line are taken relative to where the program was
    // started, before the game folder becomes the working folder.
    auto absolute = [&](const std::optional<fs::path>& p) -> std::optional<fs::path> {
        if (!p) return std::nullopt;
        return fs::absolute(*p, ec);
    };
    options->input = absolute(options->input);
    options->trace = absolute(options->trace);
    options->record = absolute(options->record);
    options->screenshotDir = absolute(options->screenshotDir);
    options->audioOut = absolute(options->audioOut);
    fs::path gameDir;
    if (options->gameDir) {
        gameDir = fs::absolute(*options->gameDir, ec);
    } else if (std::optional<fs::path> chosen = gameWithoutAFolderGiven()) {
        gameDir = *chosen;
    } else {
        std::cerr << "velkora: no game folder given, and none beside the program\n" << kUsage;
        return kExitUsage;
    }
    // Three tests, from missing to not a folder to unreadable, so that each case gets its own
    // message.
    if (!fs::exists(gameDir, ec)) {
        std::cerr << "velkora: no such game folder: " << gameDir.string() << "\n";
        return kExitUsage;
    }
    if (!fs::is_directory(gameDir, ec)) {
        std::cerr << "velkora: not a folder: " << gameDir.string() << "\n";
        return kExitUsage;
    }
    // Opening the listing is the whole test; no entry is read. An empty folder passes here and is
    // refused later for having no scenario.
    if (fs::directory_iterator listing(gameDir, ec); ec) {
        std::cerr << "velkora: cannot read the game folder " << gameDir.string() << ": " << ec.message() << "\n";
        return kExitUsage;
    }

    // Leaves before the trace, the recording and the sound file are looked at, so those options
    // have no effect together with --check.
    if (options->check) return checkGameFolder(gameDir, options->scenarioUtf8);
    // Before the first thread that reads the environment: a window's
    // keyboard tables are kept compiled from one start to the next.
    if (!options->headless) platform::keepComposeTables();
    // A game draws text: the fonts' configuration is read meanwhile.
    platform::startFontconfig();

    // Held here until the engine takes it over, so each early return in between closes the file.
    std::unique_ptr<std::FILE, FileCloser> traceFile;
    if (options->trace) {
        traceFile.reset(std::fopen(options->trace->c_str(), "wb"));
        if (!traceFile) {
            std::cerr << "velkora: cannot write the trace file " << options->trace->string() << "\n";
            return kExitUsage;
        }
    }

    // The sound file is written at the end of the run: a place it cannot go
    // is said now, not after the game.
    if (options->audioOut && !platform::writablePlace(*options->audioOut)) {
        std::cerr << "velkora: cannot write the sound file " << options->audioOut->string() << "\n";
        return kExitUsage;
    }

    platform::BackendOptions backendOptions;
    backendOptions.inputScript = options->input;
    backendOptions.endSignals = endSignals;
    backendOptions.title = windowTitleOf(gameDir);
    std::unique_ptr<platform::Backend> backend;
    // The input script is read while a backend is made, windowed or headless, so one handler
    // serves both for a script with mistakes.
    try {
        if (!options->headless) {
            std::string why;
            backend = platform::loadWindowBackend(backendOptions, why);
            // No window is no error: the empty pointer falls through to the headless backend
            // below, and the reason is printed if there is one.
            if (!backend && !why.empty()) std::cerr << "velkora: no window (" << why << "); running headless\n";
        }
        if (!backend) backend = platform::createHeadlessBackend(backendOptions);
    } catch (const platform::InputScriptError& e) {
        std::cerr << "velkora: " << e.what() << "\n";
        return kExitUsage;
    }
    if (options->record) {
        std::string why;
        const std::string header = "velkora " VELKORA_VERSION " recorded this play of " + gameDir.string() +
                                   "\nreplay: velkora --headless --input FILE --trace TRACE GAME_DIR";
        // The recorder takes the backend over and gives back one that stands in its place; an
        // empty pointer means that the recording could not be set up, with the reason in why.
        backend = platform::recordRun(std::move(backend), *options->record, header, why);
        if (!backend) {
            std::cerr << "velkora: " << why << "\n";
            return kExitUsage;
        }
    }

    // Applied last, so the wrapper receives the recorder when there is one. The engine is made
    // only after this, because it keeps a pointer to the backend and has to get the outermost one.
    if (wrap) backend = wrap(std::move(backend));
    std::unique_ptr<Engine> engine = makeEngine(backend.get());
    Engine& e = *engine;
    e.shell.endSignals = endSignals;
    RunOptions& run = e.shell.options;
    // Joined with single spaces and without quotes: an argument "my game" reads afterwards like
    // two arguments.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) run.commandLine += ' ';
        run.commandLine += argv[i];
    }
    // Asked of the backend, not taken from the option: a run that found no window counts as
    // headless too.
    run.headless = backend->headless();
    run.maxTimeMs = options->maxTime;
    run.audioOut = options->audioOut;
    run.scenarioUtf8 = options->scenarioUtf8;
    run.scale = options->scale;
    run.smooth = options->smooth;
    run.continueGame = options->continueGame;
    // The default has to be read here, while the working folder is still the one the program was
    // started in; further down it becomes the game folder.
    run.screenshotFolder = options->screenshotDir ? *options->screenshotDir : fs::current_path(ec);
    // Handed over before the first possible refusal, so that refuseStart's trace lines have a file
    // to go to.
    e.shell.traceFile = std::move(traceFile);
    if (options->selfVoicing) text::setSelfVoicing(e, true);
    AuthorState& author = e.shell.author;
    author.on = options->reload || authorSetting();
    if (options->startAt) author.startAt = *platform::utf8ToCp932(*options->startAt);
    author.presets = std::move(options->presets);

    int status = kExitOk;
    // Each condition below does its step as well as testing it, so a failure skips the later steps
    // and goes on to the clean-up at the end. The lock comes first: a second start on the same
    // folder is turned away before it touches anything there.
    if (!e.shell.instanceLock.acquire(gameDir)) {
        // Depths of 1, 4 and 8 bits are refused; any other value, such as 16 or 32, goes on to the
        // next step.
        status = refuseStart(e, "同時に二つ実行しないでください");
    } else if (int depth = backend->colorDepth(); depth == 1 || depth == 4 || depth == 8) {
        // Given up before the box is shown, so a box left open does not keep the game locked.
        e.shell.instanceLock.release();
        status = refuseStart(e, "このプログラムの実行にはハイカラー以上の環境が必要です。");
    } else if (!platform::setWorkingFolder(gameDir)) {
        std::cerr << "velkora: cannot enter the game folder " << gameDir.string() << "\n";
        status = kExitUsage;
    } else if (!script::scenarioPresent(e)) {
        // Said before anything else: otherwise the first complaint would be
        // a missing label in a file that is not there.
        status = refuseStart(e, ("ゲームフォルダ" + gameDir.string() +
                                 "にシナリオがありません。\n0.txt～99.txt、velkscn.dat、velk_sec.datのどれかが必要です。")
                                    .c_str());
    } else if (!makeTempFolder(e)) {
        status = refuseStart(e, "一時フォルダを作成できません。");
    } else {
        // From here on the game's names stay in its folder (and the engine's
        // own temporary folder).
        e.files.confineTo({fs::current_path(ec), temporaryFolder(e)});
        // The player's last choice of scale, unless the command line makes one.
        save::readWindowSettings(e);
        // The saved settings were read just above, so the command line wins by being written over
        // them. --smooth can only switch smoothing on; without it the player's saved choice
        // stands.
        if (run.scale) e.shell.windowScale = *run.scale;
        if (run.smooth) e.shell.smoothScaling = true;
        applyWindowScale(e);
        backend->setClientSize(e.shell.screenWidth, e.shell.screenHeight);
        // The author edits beside a window; a headless run stays the same
        // run however the files change, and reloads only when its input says.
        if (author.on && !run.headless) watchScenario(e, gameDir);
        try {
            // A normal return leaves kExitOk; an end from deep inside the engine arrives as
            // EngineExit, which unwinds to here with its status so that the clean-up below still
            // runs.
            runEngine(e);
        } catch (const EngineExit& exit) {
            status = exit.status;
        }
    }
    // Refused starts and finished runs meet here. The temporary folder goes while the lock is
    // still held, and only then may another start of this game get in.
    e.shell.tempFolder.remove();
    e.shell.instanceLock.release();
    return status;
}

}  // namespace velk::shell
