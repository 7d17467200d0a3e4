// SPDX-License-Identifier: MIT
// avi, mpegplay and mpegplay2: a movie drawn over the whole window, frame by
// frame at the engine's clock (virtual when headless), until it ends or a
// skippable movie is clicked away.
#include "engine/video/video.h"

#include <algorithm>
#include <array>

#include "archive/archive.h"
#include "engine/graphics/effects.h"
#include "engine/core/readers.h"
#include "engine/core/variables.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/args.h"
#include "engine/video/movie_decoder.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "engine/sound/sound.h"
#include "engine/core/player_input.h"

namespace velk::video {

namespace {

// Longest sleep of a pass: the window answers within it, and a frame is
// shown at most this late.
constexpr std::uint32_t kLongestPassMs = 10;

// The movie's file: loose in the game folder, else taken out of an archive
// into the temporary folder. Nothing when neither has it and load errors are
// switched off.
std::optional<std::filesystem::path> findMovie(Engine& e, const std::string& name) {
    if (script::checking(e)) {
        script::checkResource(e, name, e.images.noLoadError);
        return std::nullopt;
    }
    if (e.files.exists(name)) return e.files.resolve(name);
    std::string extracted = name;
    if (archive::loadResource(e.archives, e.files, extracted)) {
        e.video.temporaryFile = extracted;
        return e.files.resolve(extracted);
    }
    if (e.images.noLoadError) return std::nullopt;
    shell::reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name);
}

// Clears the video flags and removes an extracted movie however the movie
// ends (an error box unwinds through here too).
struct MovieSession {
    Engine& e;
    bool mpeg;
    explicit MovieSession(Engine& engine, bool isMpeg) : e(engine), mpeg(isMpeg) {}
    ~MovieSession() {
        e.video.playing = false;
        if (mpeg) e.video.graph = false;
        removeTemporaryMovie(e);
    }
    MovieSession(const MovieSession&) = delete;
    MovieSession& operator=(const MovieSession&) = delete;
};

struct Played {
    int frames = 0;
    bool skipped = false;
};

// No movie holds a picture this long before the next: 10 s is past any
// slide shown in a movie, and short against a time that jumps by minutes.
constexpr std::int64_t kLongestGapMs = 10000;

Played play(Engine& e, MovieDecoder& movie, bool skippable) {
    Played result;
    picture::Surface screen;
    screen.create(e.shell.screenWidth, e.shell.screenHeight);
    const std::int64_t duration = std::max<std::int64_t>(movie.frameDurationMs(), 1);
    const std::uint32_t start = shell::ticks(e);
    std::int64_t due = 0;
    bool have = movie.next(due);
    std::int64_t endsAt = 0;
    if (have && due > kLongestGapMs) have = false;  // the same for a first picture that late
    for (;;) {
        // Only a movie the player may cut short asks for the player: the
        // scripted clicks meant for later waits stay queued otherwise.
        if (skippable) shell::waitingForPlayer(e, platform::PlayerWait::Interruptible);
        shell::pumpMessages(e);
        // The click only peeked at: the next wait drops it.
        if (skippable && input::leftClickPending(e)) {
            result.skipped = true;
            break;
        }
        if (input::restartRequested(e)) {
            result.skipped = true;
            break;
        }
        const std::int64_t now = static_cast<std::int64_t>(shell::ticks(e) - start);
        bool drawn = false;
        while (have && due <= now) {
            endsAt = due + duration;
            // A frame whose successor is already due is dropped unseen,
            // unless it is the last one.
            const bool late = now >= due + duration;
            if (!late) {
                movie.draw(screen);
                drawn = true;
            }
            have = movie.next(due);
            // A time far past the last picture's end is a damaged or hostile
            // file, not a pause: the movie ends where its pictures stopped.
            if (have && due > endsAt + kLongestGapMs) have = false;
            if (late && !have) {
                movie.draw(screen);
                drawn = true;
            }
        }
        if (drawn) {
            shell::present(e, screen);
            ++result.frames;
        }
        if (!have && now >= endsAt) break;
        const std::int64_t wait = have ? due - now : endsAt - now;
        shell::sleepMs(e, static_cast<std::uint32_t>(std::clamp<std::int64_t>(wait, 0, kLongestPassMs)));
    }
    return result;
}

// Opens and plays; false when opening failed at `failedAt` (with `reason`).
bool openAndPlay(Engine& e, const std::string& name, const std::filesystem::path& file, bool skippable, bool mpeg,
                 OpenedMovie& opened) {
    opened = openMovie(file, e.shell.screenWidth, e.shell.screenHeight);
    if (!opened.movie) return false;
    shell::traceCp932(e, "video", "play " + name);
    e.video.playing = true;
    sound::playMovieSound(e, file, mpeg);
    const Played played = play(e, *opened.movie, skippable);
    sound::stopMovieSound(e);
    shell::traceCp932(e, "video", "end " + name + " " + std::to_string(played.frames) +
                                      (played.skipped ? " skipped" : " complete"));
    // The engine's own picture comes back.
    graphics::fx::show(e, e.screen.windowSurface);
    return true;
}

void cmdAvi(Engine& e, bool) {
    const std::string name = script::readString(e);
    script::expectComma(e);
    const bool skippable = script::readNumber(e) != 0;
    playAvi(e, name, skippable);
}

void cmdMpegplay(Engine& e, bool) {
    const std::string name = script::readString(e);
    script::expectComma(e);
    const bool skippable = script::readNumber(e) != 0;
    playMpeg(e, name, skippable);
}

void cmdMpegplay2(Engine& e, bool) {
    std::int32_t& result = text::readNumVarArg(e, "mpegplay2の第一引数は数字変数です。");
    script::expectComma(e);
    const std::string name = script::readString(e);
    script::expectComma(e);
    const bool skippable = script::readNumber(e) != 0;
    result = playMpeg(e, name, skippable);
    script::applyIntLimits(e);
}

constexpr std::array kCommands{
    script::CommandEntry{"avi", script::CommandGroup::RunOnly, cmdAvi},
    script::CommandEntry{"mpegplay", script::CommandGroup::RunOnly, cmdMpegplay},
    script::CommandEntry{"mpegplay2", script::CommandGroup::RunOnly, cmdMpegplay2},
};

}  // namespace

void resetVideoBoot(Engine& e) { removeTemporaryMovie(e); }
void resetVideoRun(Engine&) {}

void removeTemporaryMovie(Engine& e) {
    if (e.video.temporaryFile.empty()) return;
    e.files.remove(e.video.temporaryFile);
    e.video.temporaryFile.clear();
}

void playAvi(Engine& e, const std::string& name, bool skippable) {
    MovieSession session(e, false);
    const std::optional<std::filesystem::path> file = findMovie(e, name);
    if (!file) return;
    OpenedMovie opened;
    if (openAndPlay(e, name, *file, skippable, false, opened)) return;
    // The four steps of opening, each with its own box.
    const int step = static_cast<int>(opened.failedAt) + 1;
    shell::reportError(e, "AVI Error " + std::to_string(step), opened.reason);
}

int playMpeg(Engine& e, const std::string& name, bool skippable) {
    MovieSession session(e, true);
    const std::optional<std::filesystem::path> file = findMovie(e, name);
    if (!file) return 0;
    e.video.graph = true;
    OpenedMovie opened;
    return openAndPlay(e, name, *file, skippable, true, opened) ? 1 : 0;
}

std::span<const script::CommandEntry> videoCommands() { return kCommands; }

}  // namespace velk::video
