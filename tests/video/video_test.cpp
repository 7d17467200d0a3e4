// SPDX-License-Identifier: MIT
// Movies played by the engine, headless: each frame shows at its time, the
// movie ends at its length or at a click when it may be cut short, and bad
// or missing files give their messages. The movies are made here by ffmpeg:
// frame N of each is one colour, (N * step, 128, 255 - N * step), so a
// screenshot tells which frame the window showed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "archive/archive.h"
#include "engine/core/engine.h"
#include "engine/video/video.h"
#include "tests/graphics/encoders.h"
#include "tests/harness/scenario_case.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/files.h"
#include "tests/support/pictures.h"
#include "tests/sound/sound_case.h"

namespace velk::testing {
namespace {

struct MovieSpec {
    std::string name;   // file name, its extension chooses the container
    int width;
    int height;
    int rate;           // frames a second
    int step;           // colour step between frames
    std::string codec;  // ffmpeg's options for the video (and the sound)
    bool sound;         // with a 440 Hz tone
};

// Two seconds each. MPEG-1 allows no rate below 23.976, hence 25 there.
// The AVI movies are silent: ffmpeg's AVI writer shifts the pictures of a
// movie with sound by a frame against their times.
const MovieSpec kAvi{"m.avi", 160, 120, 10, 12, "-c:v mjpeg -q:v 2 -pix_fmt yuvj420p", false};
const MovieSpec kMpeg{"m.mpg", 320, 180, 25, 5, "-c:v mpeg1video -q:v 2 -c:a mp2 -f mpeg", true};
const MovieSpec kCinepak{"c.avi", 160, 120, 10, 12, "-c:v cinepak", false};
constexpr int kMovieMs = 2000;

// The movie's bytes, made once for each kind of movie by ffmpeg.
std::string movieBytes(const MovieSpec& m) {
    static std::map<std::string, std::string> made;
    if (auto it = made.find(m.name); it != made.end()) return it->second;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("velk-video-" + std::to_string(getpid()) + "-" + m.name);
    const std::string colour = "color=c=black:s=" + std::to_string(m.width) + "x" + std::to_string(m.height) +
                               ":r=" + std::to_string(m.rate) + ":d=2,format=rgb24,geq=r='N*" + std::to_string(m.step) +
                               "':g=128:b='255-N*" + std::to_string(m.step) + "'";
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i \"" + colour +
                                "\" " + (m.sound ? "-f lavfi -i \"sine=frequency=440:duration=2\" " : "") + m.codec + " '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string bytes = readFileString(file);
    std::filesystem::remove(file);
    EXPECT_GT(bytes.size(), 1000u) << m.name;
    return made[m.name] = bytes;
}

// One second of a 440 Hz tone as a WAV file: sound without pictures.
std::string toneWav() {
    static const std::string bytes = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("velk-video-" + std::to_string(getpid()) + "-tone.wav");
        const std::string command =
            "ffmpeg -loglevel error -y -f lavfi -i \"sine=frequency=440:duration=1\" '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::string out = readFileString(file);
        std::filesystem::remove(file);
        return out;
    }();
    return bytes;
}

ScenarioCase game(const std::string& name, const std::string& body, const std::string& input,
                  const std::string& header = "") {
    ScenarioCase c;
    c.name = "video-" + name;
    c.files["0.txt"] = header + "*define\ngame\n*start\n" + body + "end\n";
    c.input = input;
    return c;
}

// Engine time of the first trace line with this start.
int timeOf(const ScenarioResult& r, const std::string& start) {
    for (const std::string& line : r.traceTimed) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos && line.compare(space + 1, start.size(), start) == 0)
            return std::stoi(line.substr(0, space));
    }
    ADD_FAILURE() << "no trace line " << start;
    return -1;
}

// The colour of frame N, within what the codecs keep of a flat colour.
void expectFrame(const picture::Surface& shot, int x, int y, const MovieSpec& m, int frame, const std::string& what) {
    const Rgb got = pixelOf(shot, x, y);
    const Rgb want{frame * m.step, 128, 255 - frame * m.step};
    constexpr int kTolerance = 4;  // a third of the smallest step between frames that is checked (12)
    EXPECT_NEAR(got.r, want.r, kTolerance) << what << " frame " << frame << " at " << x << "," << y << ": " << got;
    EXPECT_NEAR(got.g, want.g, kTolerance) << what;
    EXPECT_NEAR(got.b, want.b, kTolerance) << what << ": " << got;
}

TEST(Video, EachScreenshotShowsTheFrameDueAtItsTime) {
    struct Case {
        const char* name;
        MovieSpec movie;
        std::string header;  // ;mode800 for the larger screen
        int screenWidth;
        int screenHeight;
        int barHeight;       // black above and below a wider movie
    };
    // 320 x 180 scaled to 640 wide is 360 high: (480 - 360) / 2 = 60 above
    // and below. 4:3 movies fill 640 x 480 and 800 x 600 exactly.
    const Case cases[] = {
        {"avi", kAvi, "", 640, 480, 0},
        {"mpeg", kMpeg, "", 640, 480, 60},
        {"cinepak", kCinepak, "", 640, 480, 0},
        {"avi800", kAvi, ";mode800\n", 800, 600, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string command = k.movie.name.ends_with(".mpg") ? "mpegplay" : "avi";
        ScenarioCase c = game(k.name, command + " \"" + k.movie.name + "\",1\n",
                              "wait 450\nscreenshot early\nwait 1000\nscreenshot late\n", k.header);
        c.files[k.movie.name] = movieBytes(k.movie);
        const ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        const int start = timeOf(r, "video play " + k.movie.name);
        const int frameMs = 1000 / k.movie.rate;
        for (const char* shotName : {"early", "late"}) {
            const int at = timeOf(r, std::string("screenshot ") + (r.screenshotDir / shotName).string() + ".bmp");
            const picture::Surface shot = screenshot(r, shotName);
            ASSERT_EQ(shot.width, k.screenWidth);
            ASSERT_EQ(shot.height, k.screenHeight);
            const int frame = (at - start) / frameMs;
            expectFrame(shot, k.screenWidth / 2, k.screenHeight / 2, k.movie, frame, shotName);
            expectFrame(shot, 2, k.barHeight + 2, k.movie, frame, shotName);
            expectFrame(shot, k.screenWidth - 3, k.screenHeight - k.barHeight - 3, k.movie, frame, shotName);
            if (k.barHeight > 0) {
                EXPECT_EQ(pixelOf(shot, k.screenWidth / 2, k.barHeight - 1), (Rgb{0, 0, 0}));
                EXPECT_EQ(pixelOf(shot, k.screenWidth / 2, k.screenHeight - k.barHeight), (Rgb{0, 0, 0}));
            }
        }
        // Every frame was due before the movie's end and was shown.
        EXPECT_TRUE(r.traced("video end " + k.movie.name + " " + std::to_string(2 * k.movie.rate) + " complete"));
    }
}

TEST(Video, AClickEndsOnlyAMovieThatMayBeCutShort) {
    struct Case {
        const char* name;
        std::string command;
        bool skipped;
    };
    const Case cases[] = {
        {"avi-skippable", "avi \"m.avi\",1", true},
        {"avi-fixed", "avi \"m.avi\",0", false},
        {"mpeg-skippable", "mpegplay \"m.mpg\",1", true},
        {"mpeg-fixed", "mpegplay \"m.mpg\",0", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The click after the movie ends the click wait behind it.
        ScenarioCase c = game(k.name, k.command + "\nclick\n", "wait 500\nclick\n");
        c.files["m.avi"] = movieBytes(kAvi);
        c.files["m.mpg"] = movieBytes(kMpeg);
        const ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        const std::string file = k.command.substr(k.command.find('"') + 1, 5);
        const int start = timeOf(r, "video play " + file);
        const int end = timeOf(r, "video end " + file);
        const std::vector<std::string> ends = r.traceLines("video end");
        ASSERT_EQ(ends.size(), 1u);
        if (k.skipped) {
            EXPECT_TRUE(ends[0].ends_with(" skipped")) << ends[0];
            // The click comes 500 ms after the movie asked for the player;
            // the pass that sees it ends the movie.
            EXPECT_GE(end - start, 500);
            EXPECT_LT(end - start, 500 + 20);
        } else {
            EXPECT_TRUE(ends[0].ends_with(" complete")) << ends[0];
            // Ends when its last frame's time is over, within a pass of
            // 10 ms. The MPEG writer leaves one frame's gap (40 ms at 25 a
            // second) in its stamps at 2.38 s, so that movie lasts 2040 ms.
            const int length = kMovieMs + (k.name == std::string("mpeg-fixed") ? 40 : 0);
            EXPECT_GE(end - start, length);
            EXPECT_LE(end - start, length + 10);
            EXPECT_TRUE(r.traced("wait click"));
        }
    }
}

TEST(Video, Mpegplay2StoresWhetherTheMovieCouldBeOpened) {
    struct Case {
        const char* name;
        std::string file;  // content of x.mpg; empty: no such file
        std::string header;
        std::string result;
    };
    const Case cases[] = {
        {"movie", movieBytes(kMpeg), "", "1"},
        {"not-a-movie", std::string(4000, '\x5a'), "", "0"},
        {"missing-silenced", "", "", "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string define = k.file.empty() ? "noloaderror\n" : "";
        ScenarioCase c;
        c.name = std::string("video-") + k.name;
        c.files["0.txt"] = "*define\n" + define +
                           "game\n*start\n%5 = 7\nmpegplay2 %5,\"x.mpg\",1\nif %5 == 1 mesbox \"1\",\"r\"\n"
                           "if %5 == 0 mesbox \"0\",\"r\"\nend\n";
        if (!k.file.empty()) c.files["x.mpg"] = k.file;
        const ScenarioResult r = runScenario(c);
        ASSERT_EQ(r.exitStatus, 0) << r.stderrText;
        EXPECT_TRUE(r.traced("mesbox r " + k.result)) << k.name;
    }
}

TEST(Video, MissingAndBrokenMoviesGiveTheirMessages) {
    struct Case {
        const char* name;
        std::string body;
        std::string error;
    };
    const Case cases[] = {
        {"missing-avi", "avi \"none.avi\",1\n", errorBox("ロードエラー", "ファイルnone.aviを開けません。")},
        {"missing-mpeg", "mpegplay \"none.mpg\",1\n", errorBox("ロードエラー", "ファイルnone.mpgを開けません。")},
        {"not-a-variable", "mpegplay2 5,\"m.mpg\",1\n", errorBox("構文エラー", "mpegplay2の第一引数は数字変数です。")},
        // Random bytes are no movie at all: the first step fails.
        {"random", "avi \"bad.avi\",1\n", "AVI Error 1\n"},
        // A sound file is a movie without pictures: the streams step fails.
        {"sound-only", "avi \"tone.avi\",1\n", "AVI Error 2\nthe file holds no video"},
        // Lists that name other files, even a movie, are no movie.
        {"playlist", "avi \"list.avi\",1\n", "AVI Error 1\n"},
        {"concatenation", "avi \"concat.avi\",1\n", "AVI Error 1\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScenarioCase c = game(k.name, k.body, "");
        c.files["m.mpg"] = movieBytes(kMpeg);
        std::string random(5000, '\0');
        for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
        c.files["bad.avi"] = random;
        c.files["tone.avi"] = toneWav();
        c.files["list.avi"] = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nm.mpg\n#EXT-X-ENDLIST\n";
        c.files["concat.avi"] = "ffconcat version 1.0\nfile m.mpg\n";
        const ScenarioResult r = runScenario(c);
        EXPECT_EQ(r.exitStatus, 1) << r.stderrText;
        EXPECT_NE(r.stderrText.find(k.error), std::string::npos) << r.stderrText;
        EXPECT_TRUE(r.traceLines("video play").empty());
    }
}

TEST(Video, DamagedMoviesPlayWhatTheyHoldOrAreRefused) {
    const std::string whole = movieBytes(kMpeg);
    std::string scribbled = whole;
    // Every 97th byte of the middle third overwritten: headers intact,
    // frames broken.
    for (std::size_t i = whole.size() / 3; i < 2 * whole.size() / 3; i += 97) scribbled[i] = static_cast<char>(i);
    const std::string avi = movieBytes(kAvi);
    struct Case {
        const char* name;
        std::string bytes;
        std::string command;
    };
    const Case cases[] = {
        {"truncated-mpeg", whole.substr(0, whole.size() / 2), "mpegplay"},
        {"scribbled-mpeg", scribbled, "mpegplay"},
        {"truncated-avi", avi.substr(0, avi.size() / 2), "avi"},
        {"header-only-avi", avi.substr(0, 300), "avi"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScenarioCase c = game(k.name, k.command + " \"d.dat\",0\n", "");
        c.files["d.dat"] = k.bytes;
        const ScenarioResult r = runScenario(c);
        // Either the movie played what it could, or a step of opening
        // refused it with its box; never a crash.
        if (r.exitStatus == 0) {
            const std::vector<std::string> ends = r.traceLines("video end");
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_TRUE(ends[0].ends_with(" complete")) << ends[0];
        } else {
            EXPECT_EQ(r.exitStatus, 1) << r.stderrText;
            EXPECT_NE(r.stderrText.find("AVI Error"), std::string::npos) << r.stderrText;
        }
    }
}

// A movie whose times jump (half a second of pictures, then the rest ten
// minutes later, as a damaged or hostile file may say) ends where its
// pictures stop, instead of holding the game, unskippable, for the gap.
TEST(Video, AMovieWhoseTimesJumpEndsWhereItsPicturesStop) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("velk-video-" + std::to_string(getpid()) + "-jump.mkv");
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i \"color=c=blue:s=160x120:r=10:d=1\" "
        "-vf \"setpts='if(gte(N,5),PTS+600/TB,PTS)'\" -fps_mode passthrough -c:v mjpeg -q:v 2 '" +
        file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ScenarioCase c = game("jump", "mpegplay \"j.mkv\",0\n", "");
    c.files["j.mkv"] = readFileString(file);
    std::filesystem::remove(file);
    c.maxTimeMs = 30000;
    ScenarioResult r = runScenario(c);
    EXPECT_EQ(r.exitStatus, 0) << r.stderrText;
    const int played = timeOf(r, "exit 0") - timeOf(r, "video play j.mkv");
    // Five pictures of 100 ms, and the sleep slice the end is noticed in.
    EXPECT_GE(played, 500);
    EXPECT_LE(played, 1000);
}

TEST(Video, AnMpegMoviesSoundPlaysInTheMusicsPlaceAtTheMusicVolume) {
    // The movie's tone, measured in the middle of the movie (0.5 s to 1.5 s
    // after it starts) at full volume and at mp3vol 60: attenuation 40 is
    // 40 x -0.25 dB = -10 dB, an amplitude ratio of 10^(-10/20) = 0.316.
    double level[2] = {0, 0};
    const char* volumes[2] = {"", "mp3vol 60\n"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(volumes[i]);
        ScenarioCase c = game(std::string("sound-") + std::to_string(i), std::string(volumes[i]) + "mpegplay \"m.mpg\",0\n", "");
        c.files["m.mpg"] = movieBytes(kMpeg);
        const SoundRun run = runWithSound(c);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
        const long start = run.timeOf("video play m.mpg");
        ASSERT_GE(start, 0);
        EXPECT_GE(run.timeOf("sound play movie m.mpg"), start);
        level[i] = run.audio.rms(frameAt(start + 500), frameAt(start + 1500));
        // Silent once the movie is over.
        // 50 frames: two seconds at 25 a second.
        const long end = run.timeOf("video end m.mpg 50 complete");
        EXPECT_GE(end, start + kMovieMs);
        EXPECT_EQ(run.audio.peak(frameAt(end + 20), frameAt(end + 200)), 0);
    }
    ASSERT_GT(level[0], 1000.0);
    EXPECT_NEAR(20 * std::log10(level[1] / level[0]), -10.0, 0.1);
}

class VideoEngine : public EngineFixture {};

TEST_F(VideoEngine, AMovieFromAnArchiveLeavesNoFileBehind) {
    const std::string movie = movieBytes(kMpeg);
    writeFile(folder_.path() / "arc.vka",
              graphics::testing::archiveBytes({{"op.mpg", archive::kindStored,
                                                std::vector<std::uint8_t>(movie.begin(), movie.end()),
                                                static_cast<std::uint32_t>(movie.size())}}));
    e.files.invalidate();
    run("vka\n", true);
    EXPECT_EQ(video::playMpeg(e, "op.mpg", false), 1);
    EXPECT_TRUE(e.video.temporaryFile.empty());
    EXPECT_FALSE(e.video.playing);
    EXPECT_FALSE(e.video.graph);
    EXPECT_TRUE(std::filesystem::is_empty(shell::temporaryFolder(e)));
}

}  // namespace
}  // namespace velk::testing
