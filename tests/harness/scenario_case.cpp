// SPDX-License-Identifier: MIT
#include "tests/harness/scenario_case.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/encoding.h"
#include "tests/support/read_file.h"

// Runs one case as a child process in a folder of its own and gathers what it left there.
// startScenario lays out the folders and fixtures, spawns the program with its standard streams
// redirected to files, and hands the pid to a RunningScenario. finish() waits for the child first
// and reads the output and trace files after that, because they are complete only once it has
// ended. The pid carries the ownership: -1 marks a child already waited for or handed to another
// object, so the destructor leaves it alone.
extern char** environ;

namespace fs = std::filesystem;

namespace velk::testing {
namespace {

void writeFile(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

// Compares the last four characters without regard to case, so "A.TXT" counts as text. A bare
// ".txt" has no stem and does not.
bool isTextFile(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == ".txt";
}

// Turns "a b/c" into "a_b_c", so a case name cannot add folder levels. Different names may come
// out equal; the counter in startScenario keeps their folders apart.
std::string safeName(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return s;
}

}  // namespace

namespace {

// The folder of every case of this test program, removed at its end.
struct CaseRootFolder {
    fs::path path;
    CaseRootFolder() {
        std::string pattern = (fs::temp_directory_path() / "velk-cases-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable buffer with its own
        // terminator.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
        path = buf.data();
    }
    ~CaseRootFolder() {
        if (std::getenv("VELK_KEEP_CASES")) return;
        // The error_code form reports failure without throwing, which matters inside a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

fs::path caseRoot() {
    // Created on the first call and shared by later ones; its destructor removes the folder when
    // the program exits normally.
    static CaseRootFolder root;
    return root.path;
}

std::string toCp932(const std::string& utf8) {
    auto s = platform::utf8ToCp932(utf8);
    if (!s) throw std::runtime_error("fixture text has no cp932 form: " + utf8);
    return *s;
}

std::string errorBox(const std::string& title, const std::string& text) { return title + "\n" + text + "\n"; }

bool ScenarioResult::traced(const std::string& line) const {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
}

// rfind with position 0 tests the start of the line alone; an empty prefix returns the whole
// trace.
std::vector<std::string> ScenarioResult::traceLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : trace)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

RunningScenario startScenario(const ScenarioCase& c) {
    static int counter = 0;
    fs::path dir = caseRoot() / (safeName(c.name) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(dir);
    ScenarioResult r;
    // A folder given by the case is used where it stands, and `files` is then not written.
    r.gameDir = c.gameDir.empty() ? dir / "game" : c.gameDir;
    r.screenshotDir = dir / "shots";
    fs::create_directories(r.screenshotDir);
    fs::create_directories(dir / "run");
    if (c.gameDir.empty()) {
        fs::create_directories(r.gameDir);
        for (const auto& [name, content] : c.files)
            writeFile(r.gameDir / name, isTextFile(name) ? toCp932(content) : content);
    }
    writeFile(dir / "input.txt", c.input);

    std::vector<std::string> args = {VELKORA_BINARY,    "--headless",
                                     "--input",         (dir / "input.txt").string(),
                                     "--trace",         (dir / "trace.txt").string(),
                                     "--screenshot-dir", r.screenshotDir.string(),
                                     "--max-time",      std::to_string(c.maxTimeMs)};
    // Extra arguments go between the harness's own options and the game folder, which stays last.
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    args.push_back(r.gameDir.string());

    // Each case gets its own lock folder, so cases may run side by side.
    std::vector<std::string> envStrings;
    // Copies the inherited environment without the display variables and without keys the case
    // sets itself, so no key appears twice.
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        if (key == "XDG_RUNTIME_DIR" || key == "DISPLAY" || key == "WAYLAND_DISPLAY" || c.env.count(key)) continue;
        envStrings.push_back(kv);
    }
    if (!c.env.count("XDG_RUNTIME_DIR")) envStrings.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
    for (const auto& [k, v] : c.env) envStrings.push_back(k + "=" + v);

    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change or grow before the
    // spawn; the same holds for `envStrings`.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string outPath = (dir / "stdout.txt").string();
    std::string errPath = (dir / "stderr.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns the error number itself and takes argv[0] as a path, without searching
    // PATH.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0]);
    return RunningScenario(pid, dir, std::move(r));
}

RunningScenario::RunningScenario(int pid, fs::path dir, ScenarioResult result)
    : pid_(pid), dir_(std::move(dir)), result_(std::move(result)) {}

// Leaves -1 in the source, whose destructor would otherwise kill the child that now belongs here.
RunningScenario::RunningScenario(RunningScenario&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), dir_(std::move(other.dir_)), result_(std::move(other.result_)) {}

RunningScenario::~RunningScenario() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the killed child, which would otherwise stay a zombie until the test program ends.
    waitpid(pid_, &status, 0);
}

void RunningScenario::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

ScenarioResult RunningScenario::finish() {
    ScenarioResult r = std::move(result_);
    int status = 0;
    waitpid(std::exchange(pid_, -1), &status, 0);
    // Follows the shell's convention for a death by signal: SIGKILL, number 9, gives 137.
    r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.stdoutText = readFileString(dir_ / "stdout.txt");
    r.stderrText = readFileString(dir_ / "stderr.txt");
    std::istringstream trace(readFileString(dir_ / "trace.txt"));
    for (std::string line; std::getline(trace, line);) {
        r.traceTimed.push_back(line);
        auto sp = line.find(' ');
        // "120 load a.bmp" becomes "load a.bmp"; a line without a space is kept whole.
        r.trace.push_back(sp == std::string::npos ? line : line.substr(sp + 1));
    }
    return r;
}

ScenarioResult runScenario(const ScenarioCase& c) { return startScenario(c).finish(); }

}  // namespace velk::testing
