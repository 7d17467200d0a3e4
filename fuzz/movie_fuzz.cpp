// SPDX-License-Identifier: MIT
// Movies and compressed sound through FFmpeg: the input is opened as a
// movie (its frames decoded and drawn onto a small screen) and as a sound
// (decoded and resampled), each for a bounded number of frames.
#include <cstdint>
#include <vector>

#include "engine/sound/sound_stream.h"
#include "engine/video/movie_decoder.h"
#include "fuzz/fuzz_support.h"
#include "picture/surface.h"

namespace {

// Pictures decoded and drawn for one input: enough to pass a first key
// frame and a few that depend on it.
constexpr int kMovieFrames = 12;
// Sound frames pulled at 44.1 kHz: 3 x 4096, past the resampler's chunk.
constexpr std::size_t kSoundFrames = 3 * 4096;
// The screen the movie is drawn on: small, but with room for bars beside
// a movie of another shape.
constexpr int kScreenWidth = 64;
constexpr int kScreenHeight = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = velk::fuzz::gameFolder() / "in.mpg";
    velk::fuzz::writeInput(file, {data, size});

    velk::video::OpenedMovie opened = velk::video::openMovie(file, kScreenWidth, kScreenHeight);
    if (opened.movie) {
        velk::picture::Surface screen;
        screen.create(kScreenWidth, kScreenHeight);
        std::int64_t timeMs = 0;
        for (int i = 0; i < kMovieFrames && opened.movie->next(timeMs); ++i) opened.movie->draw(screen);
        (void)opened.movie->frameDurationMs();
    }

    if (auto sound = velk::sound::openWithFfmpeg(file)) {
        std::vector<float> samples(kSoundFrames * 2);
        std::size_t got = sound->read(samples.data(), kSoundFrames);
        // The way a loop goes on: back to the start, and a little more.
        if (got < kSoundFrames && sound->rewind()) sound->read(samples.data(), kSoundFrames / 4);
    }
    return 0;
}
