// SPDX-License-Identifier: MIT
// What a movie costs the engine's thread: decoding every frame and scaling
// it into the screen picture, per second of movie. The movie is made by
// ffmpeg when the benchmark starts: 800 x 600 at 30 frames a second, MPEG-2,
// three seconds of a moving test pattern.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/video/movie_decoder.h"
#include "picture/surface.h"

namespace {

constexpr int kSeconds = 3;

struct Movie {
    std::filesystem::path file = std::filesystem::temp_directory_path() / "velk-video-bench.mpg";
    bool made = false;
    Movie() {
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i testsrc2=s=800x600:r=30:d=" + std::to_string(kSeconds) +
            " -c:v mpeg2video -q:v 3 -f mpeg '" + file.string() + "'";
        made = std::system(command.c_str()) == 0;
    }
    ~Movie() { std::filesystem::remove(file); }
};

void playWholeMovie(benchmark::State& state, int screenWidth, int screenHeight) {
    const Movie movie;
    if (!movie.made) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    velk::picture::Surface screen;
    screen.create(screenWidth, screenHeight);
    std::int64_t frames = 0;
    for (auto _ : state) {
        velk::video::OpenedMovie opened = velk::video::openMovie(movie.file, screenWidth, screenHeight);
        if (!opened.movie) {
            state.SkipWithError(opened.reason.c_str());
            return;
        }
        std::int64_t due = 0;
        while (opened.movie->next(due)) {
            opened.movie->draw(screen);
            ++frames;
        }
        benchmark::DoNotOptimize(screen.bits.data());
    }
    // Seconds of CPU per second of movie: under 1/3 leaves the engine two
    // thirds of a core while a movie plays.
    state.counters["movie_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSeconds);
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames));
}

void BM_Mpeg2At800x600(benchmark::State& state) { playWholeMovie(state, 800, 600); }
// The same movie shown on the smaller screen: scaled down on the way.
void BM_Mpeg2At640x480(benchmark::State& state) { playWholeMovie(state, 640, 480); }

BENCHMARK(BM_Mpeg2At800x600)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_Mpeg2At640x480)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
