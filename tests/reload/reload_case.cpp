// SPDX-License-Identifier: MIT
#include "tests/reload/reload_case.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "engine/app/program.h"
#include "platform/encoding.h"
#include "platform/forwarding_backend.h"
#include "tests/harness/scenario_case.h"
#include "tests/support/read_file.h"

namespace velk::testing {

namespace fs = std::filesystem;

namespace {

// Writes both the starting files and each later edit. Only the files named in the map are touched,
// so an edit that gives just 1.txt leaves the 0.txt already in the folder as it was.
void writeGameFiles(const fs::path& dir, const GameFiles& files) {
    for (const auto& [name, content] : files) {
        // A file that begins with the byte-order mark is a UTF-8 scenario,
        // written as it is.
        const bool text = name.size() > 4 && name.ends_with(".txt") && !content.starts_with("\xEF\xBB\xBF");
        // Binary mode keeps the bytes exactly as given, and truncation leaves no tail of a longer
        // earlier version.
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << (text ? toCp932(content) : content);
        if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
    }
}

// The headless machine the program made, with the author's editor beside it.
class EditingBackend final : public platform::ForwardingBackend {
public:
    // The edits and views are kept by reference, so both must outlive this backend. In
    // runReloading they belong to the case and to the result.
    EditingBackend(std::unique_ptr<platform::Backend> inner, const fs::path& game, const std::vector<GameFiles>& edits,
                   std::vector<platform::AuthorView>& views)
        : ForwardingBackend(std::move(inner)), game_(game), edits_(edits), views_(views) {}

    // Both ways of taking a message go through edited(), so the changed files are written before
    // the engine receives the message that announces them.
    std::optional<platform::Message> takeMessage() override { return edited(ForwardingBackend::takeMessage()); }
    std::optional<platform::Message> waitMessage(std::uint32_t maxWaitMs) override {
        return edited(ForwardingBackend::waitMessage(maxWaitMs));
    }
    void showAuthorView(const platform::AuthorView& view) override {
        views_.push_back(view);
        ForwardingBackend::showAuthorView(view);
    }

private:
    // Passes every message on unchanged, with a file write as its only side effect. Once the edits
    // run out, further requests write nothing.
    std::optional<platform::Message> edited(std::optional<platform::Message> m) {
        if (!m || next_ >= edits_.size()) return m;
        // The author's ways to say the files changed: the input's reload,
        // Shift+R, the author's menu (40201).
        const bool shiftR = m->kind == platform::MessageKind::KeyDown && (m->value == 'r' || m->value == 'R') &&
                            isKeyHeld(platform::KeyShift);
        const bool menu = m->kind == platform::MessageKind::Command && m->value == 40201;
        // Each request uses up one edit: the first writes edits_[0], the second edits_[1]. The
        // program's arguments play no part, so files change even in a run without --reload.
        if (m->kind == platform::MessageKind::Reload || shiftR || menu) writeGameFiles(game_, edits_[next_++]);
        return m;
    }

    fs::path game_;
    const std::vector<GameFiles>& edits_;
    std::vector<platform::AuthorView>& views_;
    std::size_t next_ = 0;
};

// Standard error, into a file while the program runs.
class CapturedStderr {
public:
    explicit CapturedStderr(const fs::path& file) : file_(file) {
        // Text still buffered belongs to the old stderr and must leave before descriptor 2 is
        // redirected.
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~CapturedStderr() { restore(); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    // Restores first, which flushes the last output into the file before it is read. The
    // destructor then finds nothing left to do.
    std::string finish() {
        restore();
        return readFileString(file_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        // Must run while descriptor 2 still points at the file, or the buffered end of the output
        // would go to the real stderr.
        std::fflush(stderr);
        std::cerr.flush();
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

}  // namespace

bool ReloadResult::traced(const std::string& line) const {
    return std::find(trace.begin(), trace.end(), line) != trace.end();
}

std::vector<std::string> ReloadResult::traceLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : trace)
        if (l.starts_with(prefix)) out.push_back(l);
    return out;
}

// Cuts the five characters of "text ", so "text 一。@" gives "一。@".
std::vector<std::string> ReloadResult::texts() const {
    std::vector<std::string> out;
    for (const std::string& l : traceLines("text ")) out.push_back(l.substr(5));
    return out;
}

// Drops empty notices and repeats of the last one kept: A, A, B, A gives A, B, A.
std::vector<std::string> ReloadResult::notices() const {
    std::vector<std::string> out;
    for (const platform::AuthorView& v : views)
        if (!v.notice.empty() && (out.empty() || out.back() != v.notice)) out.push_back(v.notice);
    return out;
}

ReloadResult runReloading(const ReloadCase& c) {
    // Numbers every run in this process, so cases that share a name get folders of their own.
    // Folders left by an earlier process are removed below.
    static int counter = 0;
    ReloadResult r;
    r.dir = caseRoot() / ("reload-" + c.name + "-" + std::to_string(++counter));
    fs::remove_all(r.dir);
    const fs::path game = r.dir / "game";
    fs::create_directories(game);
    writeGameFiles(game, c.files);
    std::ofstream(r.dir / "input.txt", std::ios::binary) << c.input;

    std::vector<std::string> args = {"velkora", "--headless", "--input", (r.dir / "input.txt").string(), "--trace",
                                     (r.dir / "trace.txt").string(), "--screenshot-dir", r.dir.string(),
                                     "--max-time", "20000"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(game.string());
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must not grow or change from here until
    // the program returns.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const shell::BackendWrap wrap = [&](std::unique_ptr<platform::Backend> inner) -> std::unique_ptr<platform::Backend> {
        return std::make_unique<EditingBackend>(std::move(inner), game, c.edits, r.views);
    };
    // The program makes the game folder its working folder.
    const fs::path here = fs::current_path();
    {
        CapturedStderr err(r.dir / "stderr.txt");
        r.exitStatus = shell::velkoraMain(static_cast<int>(args.size()), argv.data(), nullptr, wrap);
        r.stderrText = err.finish();
    }
    // Put back before the trace is read, so that relative paths here and in later cases resolve
    // from the starting folder.
    fs::current_path(here);

    std::istringstream trace(readFileString(r.dir / "trace.txt"));
    for (std::string line; std::getline(trace, line);) {
        // Cuts up to the first space, so "120 text 一。@" becomes "text 一。@". A line with no space
        // is kept as an empty entry.
        const std::size_t space = line.find(' ');
        r.trace.push_back(space == std::string::npos ? std::string() : line.substr(space + 1));
    }
    return r;
}

}  // namespace velk::testing
