// SPDX-License-Identifier: MIT
#pragma once
// What the window tests share: the virtual display's picture, the input
// tools, and test pictures.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace velk::windowtest {

// The engine program running on the display; stopped when the object goes.
class EngineProcess {
public:
    EngineProcess() = default;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;
    ~EngineProcess() { stop(); }

    // `args` starts with the program itself; `env` entries (NAME=VALUE) are
    // added to this process's environment, replacing any of the same name;
    // stdout and stderr go to `output` when it is given.
    bool start(std::vector<std::string> args, const std::vector<std::string>& env = {},
               const std::filesystem::path& output = {}) {
        stop();
        exitStatus_.reset();
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string kv = *e;
            const std::string name = kv.substr(0, kv.find('=')) + '=';
            bool replaced = false;
            for (const std::string& mine : env) replaced = replaced || mine.rfind(name, 0) == 0;
            if (!replaced) envStrings.push_back(std::move(kv));
        }
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (auto& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = output.string();
        if (!out.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        const bool started = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        return started;
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }
    // The exit status once the program has ended by itself (128 + the signal
    // when one ended it); nothing while it runs.
    std::optional<int> exited() {
        if (pid_ <= 0) return exitStatus_;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        pid_ = -1;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
};

// Waits (at most `seconds`) until `count` lines of the file contain `text`.
inline bool waitForCount(const std::filesystem::path& file, const std::string& text, int count, int seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(file);
        int found = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find(text) != std::string::npos) ++found;
        if (found >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits (at most `seconds`) for a line of the file that contains `text`.
inline bool waitForLine(const std::filesystem::path& file, const std::string& text, int seconds) {
    return waitForCount(file, text, 1, seconds);
}

inline bool haveDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d != nullptr && *d != '\0';
}

inline bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// What a command prints on stdout (its stderr is dropped).
inline std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
        ::pclose(p);
    }
    return out;
}

// The whole X screen (or one window: its id), read through the display's own screen dump.
struct ScreenShot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The picture a command writes as a binary PPM (P6, 8 bits) into `file`,
// read and the file removed; empty when the command fails.
inline ScreenShot shotFromPpmCommand(const std::string& command, const std::filesystem::path& file) {
    ScreenShot shot;
    if (!run(command)) return shot;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> shot.width >> shot.height >> maxValue;
    in.get();
    if (magic != "P6" || maxValue != 255) return {};
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height) * 3);
    in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    std::filesystem::remove(file);
    return shot;
}

inline ScreenShot takeScreenShot(const std::string& window = "root") {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("velk-window-" + std::to_string(::getpid()) + ".ppm");
    return shotFromPpmCommand("import -window " + window + " -depth 8 ppm:" + file.string(), file);
}

inline bool near(Rgb a, Rgb b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

}  // namespace velk::windowtest
