// SPDX-License-Identifier: MIT
// Sounds start at the engine time of their command and last their length;
// loops, stops, fades, the 50 channels, the volumes and the voice wait,
// measured on the mixed output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "tests/sound/sound_case.h"
#include "tests/support/read_file.h"

using namespace velk::testing;

namespace {

// One frame is 1/44.1 ms: the mixer starts a sound at the frame of its
// command's engine millisecond, so starts and ends are exact to a frame.
constexpr long kFrameSlack = 1;

TEST(SoundTiming, EachDeviceStartsAtItsCommandAndEndsAtItsLength) {
    // 300 ms of tone on every device that plays a file once.
    const struct {
        std::string command;
        std::string traced;
    } cases[] = {
        {"wave \"a.wav\"", "sound play wave a.wav"},
        {"dwave 7,\"a.wav\"", "sound play 7 a.wav"},
        {"mp3 \"a.wav\"", "sound play mp3 a.wav"},
        {"vhello", "sound play wave voice\\hello.wav"},
        {"dvhello", "sound play 0 voice\\hello.wav"},
    };
    for (const auto& c : cases) {
        ScenarioCase sc = game("timing", "wait 250\n" + c.command + "\nwait 600\nend\n");
        sc.files["a.wav"] = sineWav(0.3);
        sc.files["voice/hello.wav"] = sineWav(0.3);
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << c.command << run.result.stderrText;
        const long at = run.timeOf(c.traced);
        ASSERT_GT(at, 0) << c.command;
        const std::size_t start = run.audio.firstLoud();
        EXPECT_NEAR(static_cast<long>(start), static_cast<long>(frameAt(at)), kFrameSlack) << c.command;
        // 0.3 s = 13230 frames; the last loud frame sits within the tone's
        // last half period (50 frames at 440 Hz).
        const std::size_t end = run.audio.endOfLoud(run.audio.frames());
        EXPECT_NEAR(static_cast<long>(end - start), 13230, 60) << c.command;
    }
}

TEST(SoundTiming, LoopsRepeatUntilTheirStop) {
    // 100 ms tone + 100 ms silence looped for 1000 ms: five bursts, then the
    // stop command ends the sound at its engine time.
    const struct {
        std::string start;
        std::string stop;
        std::string tracedStop;
    } cases[] = {
        {"waveloop \"b.wav\"", "wavestop", "sound stop wave b.wav"},
        {"dwaveloop 12,\"b.wav\"", "dwavestop 12", "sound stop 12 b.wav"},
        {"bgm \"b.wav\"", "stop", "sound stop mp3 b.wav"},
        {"dwaveload 3,\"b.wav\"\ndwaveplayloop 3", "dwavestop 3", "sound stop 3 b.wav"},
    };
    for (const auto& c : cases) {
        ScenarioCase sc = game("loop", c.start + "\nwait 1000\n" + c.stop + "\nwait 500\nend\n");
        sc.files["b.wav"] = burstWav(0.1, 0.1);
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << c.start << run.result.stderrText;
        const long stopAt = run.timeOf(c.tracedStop);
        ASSERT_GT(stopAt, 0) << c.start;
        int bursts = 0;
        for (std::size_t f = run.audio.firstLoud(); f < run.audio.frames(); ++bursts) {
            // A burst is over after 50 ms without a loud frame (the gap is 100 ms).
            std::size_t last = f;
            while (f < run.audio.frames() && f - last < frameAt(50)) {
                if (std::abs(run.audio.left(f)) > 100) last = f;
                ++f;
            }
            f = run.audio.firstLoud(f);
        }
        EXPECT_EQ(bursts, 5) << c.start;
        EXPECT_LE(run.audio.endOfLoud(run.audio.frames()), frameAt(stopAt)) << c.start;
    }
}

TEST(SoundTiming, FiftyChannelsSoundTogether) {
    // The same tone at 1/64 of full scale on every channel: the sum peaks at
    // 50/64 of full scale (25600 of 32768) only when all fifty play.
    std::string body;
    for (int c = 0; c < 50; ++c) body += "dwave " + std::to_string(c) + ",\"quiet.wav\"\n";
    ScenarioCase sc = game("fifty", body + "wait 300\nend\n");
    sc.files["quiet.wav"] = sineWav(0.2, 441, 1.0 / 64);
    SoundRun run = runWithSound(sc);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    const std::size_t start = run.audio.firstLoud();
    EXPECT_NEAR(run.audio.peak(start, start + frameAt(200)), 50.0 * 32767 / 64, 60);
}

TEST(SoundTiming, SumsClipAtFullScale) {
    // Three tones at 0.9 of full scale: the sum is cut at the 16-bit limits.
    ScenarioCase sc = game("clip", "dwave 1,\"loud.wav\"\ndwave 2,\"loud.wav\"\ndwave 3,\"loud.wav\"\nwait 300\nend\n");
    sc.files["loud.wav"] = sineWav(0.2, 441, 0.9);
    SoundRun run = runWithSound(sc);
    const std::size_t start = run.audio.firstLoud();
    EXPECT_EQ(run.audio.peak(start, start + frameAt(200)), 32768);
}

TEST(SoundTiming, AttenuationFollowsTheFormula) {
    // Volume 60 is the attenuation 40: -25 x 40 hundredths of a decibel,
    // -10 dB, on the effect channels, the voice channel and the music.
    const struct {
        std::string command;
        std::string volume;
    } cases[] = {
        {"dwave 5,\"a.wav\"", "sevol 60"},
        {"dwave 0,\"a.wav\"", "voicevol 60"},
        {"mp3 \"a.wav\"", "mp3vol 60"},
    };
    for (const auto& c : cases) {
        ScenarioCase sc = game("volume", c.command + "\nwait 500\n" + c.volume + "\n" + c.command + "\nwait 500\nend\n");
        sc.files["a.wav"] = sineWav(0.3, 441, 0.5);
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
        const std::size_t first = run.audio.firstLoud();
        const std::size_t second = run.audio.firstLoud(first + frameAt(400));
        const double full = run.audio.rms(first, first + frameAt(250));
        const double quiet = run.audio.rms(second, second + frameAt(250));
        ASSERT_GT(quiet, 0) << c.volume;
        EXPECT_NEAR(20 * std::log10(quiet / full), -10.0, 0.1) << c.volume;
    }
}

TEST(SoundTiming, VolumeSilencesAtZeroAndRefusesOutOfRange) {
    ScenarioCase silent = game("silent", "sevol 0\ndwave 5,\"a.wav\"\nwait 400\nend\n");
    silent.files["a.wav"] = sineWav(0.3);
    SoundRun run = runWithSound(silent);
    EXPECT_EQ(run.audio.firstLoud(0, 0), run.audio.frames());

    for (std::string command : {"sevol 120", "voicevol -1", "mp3vol 101"}) {
        ScenarioResult r = runScenario(game("range", command + "\nend\n"));
        EXPECT_EQ(r.exitStatus, 1) << command;
        EXPECT_NE(r.stderrText.find(errorBox("エラー", "ボリュームは０～１００です。")), std::string::npos) << command;
    }
}

TEST(SoundTiming, FadesFollowTheirTime) {
    // mp3fadeout 1000 from attenuation 0: the level falls a quarter decibel
    // a step to silence over 1000 ms, and the engine waits for it. Halfway
    // the attenuation is 50: -12.5 dB.
    ScenarioCase sc = game("fade", "mp3fadeout 1000\nbgm \"long.wav\"\nwait 300\nbgm \"\"\nwait 200\nend\n");
    sc.files["long.wav"] = sineWav(3.0, 441, 0.5);
    SoundRun run = runWithSound(sc);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    const long fadeAt = run.timeOf("sound fade mp3 long.wav");
    ASSERT_GT(fadeAt, 0);
    // The next statement runs when the fade is over.
    EXPECT_EQ(run.timeOf("wait timed 200"), fadeAt + 1000);
    const double before = run.audio.rms(frameAt(fadeAt - 200), frameAt(fadeAt));
    const double middle = run.audio.rms(frameAt(fadeAt + 475), frameAt(fadeAt + 525));
    EXPECT_NEAR(20 * std::log10(middle / before), -12.5, 0.3);
    EXPECT_EQ(run.audio.endOfLoud(run.audio.frames(), 0), frameAt(fadeAt + 1000));

    // The CD fade: linear in the raw volume, then the drive's quiet second.
    ScenarioCase cd = game("cdfade", "cdfadeout 1000\nplay \"*2\"\nwait 300\nplaystop\nwait 100\nend\n");
    cd.files["cd/track01.wav"] = sineWav(0.1);
    cd.files["cd/track02.wav"] = sineWav(3.0, 441, 0.5);
    SoundRun cdRun = runWithSound(cd);
    const long cdFadeAt = cdRun.timeOf("sound fade cd cd/track02.wav");
    ASSERT_GT(cdFadeAt, 0);
    EXPECT_EQ(cdRun.timeOf("wait timed 100"), cdFadeAt + 2000);
    const double cdBefore = cdRun.audio.rms(frameAt(cdFadeAt - 200), frameAt(cdFadeAt));
    const double cdMiddle = cdRun.audio.rms(frameAt(cdFadeAt + 475), frameAt(cdFadeAt + 525));
    EXPECT_NEAR(cdMiddle / cdBefore, 0.5, 0.02);

    // With cdfadeoff in config.txt the stop is at once.
    cd.files["config.txt"] = "cdfadeoff\n";
    SoundRun off = runWithSound(cd);
    EXPECT_EQ(off.timeOf("sound fade cd cd/track02.wav"), -1);
    EXPECT_EQ(off.timeOf("wait timed 100"), off.timeOf("sound stop cd cd/track02.wav"));
}

TEST(SoundTiming, AutoModeWaitsForTheVoice) {
    // Auto mode's delay is 100 ms; a voice of 1500 ms holds the wait until
    // it has ended, on the single wave (v) and on the voice channel (dv).
    for (std::string voice : {"vline", "dvline"}) {
        ScenarioCase sc = game("voicewait", voice + "\nあ@\nい@\nend\n", "menu 40019\nwait 5000\n", "automode\nautomode_time 100\n");
        sc.files["voice/line.wav"] = sineWav(1.5);
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
        const long voiceAt = run.timeOf(std::string("sound play ") + (voice[0] == 'v' ? "wave" : "0") + " voice\\line.wav");
        const long nextAt = run.timeOf("text い@");
        ASSERT_GT(voiceAt, 0) << voice;
        EXPECT_GE(nextAt, voiceAt + 1500) << voice;
        EXPECT_LE(nextAt, voiceAt + 1500 + 20) << voice;
    }
}

TEST(SoundTiming, AClickStopsAVoiceOfTheShorthand) {
    ScenarioCase sc = game("clickvoice", "vline\nあ@\nwait 500\nend\n", "wait 300\nclick\n");
    sc.files["voice/line.wav"] = sineWav(2.0);
    SoundRun run = runWithSound(sc);
    const long clickAt = run.timeOf("click 0 0");
    ASSERT_GT(clickAt, 0);
    EXPECT_EQ(run.timeOf("sound stop wave voice\\line.wav"), clickAt);
    EXPECT_LE(run.audio.endOfLoud(run.audio.frames()), frameAt(clickAt));
}

TEST(SoundTiming, CdTracksPlayTheirFileLoopAndClampToTheLastTrack) {
    const struct {
        std::string command;
        std::string traced;  // empty: nothing plays
        bool loops;
    } cases[] = {
        {"play \"*2\"", "sound loop cd cd/track02.wav", true},
        {"playonce \"*3\"", "sound play cd cd/Track03.ogg", false},
        {"play \"*5\"", "sound loop cd cd/Track03.ogg", true},  // three tracks: the last
    };
    for (const auto& c : cases) {
        ScenarioCase sc = game("cd", c.command + "\nwait 1000\nend\n");
        sc.files["cd/track01.wav"] = sineWav(0.1);
        sc.files["cd/track02.wav"] = sineWav(0.3);
        sc.files["cd/Track03.ogg"] = sineWav(0.3);  // any decodable format under any extension
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
        const long at = run.timeOf(c.traced);
        ASSERT_GT(at, 0) << c.command;
        const std::size_t end = run.audio.endOfLoud(run.audio.frames());
        if (c.loops) EXPECT_GT(end, frameAt(at + 900)) << c.command;
        else EXPECT_LT(end, frameAt(at + 310)) << c.command;
    }
    // A disc of one track is a data disc: silence.
    ScenarioCase data = game("datadisc", "play \"*1\"\nwait 300\nend\n");
    data.files["cd/track01.wav"] = sineWav(0.3);
    SoundRun run = runWithSound(data);
    EXPECT_EQ(run.audio.firstLoud(), run.audio.frames());
}

}  // namespace

namespace {

TEST(SoundDialogs, TheVolumeDialogChangesTheOutput) {
    // The effect slider to 60: attenuation 40, -10 dB from the moment the
    // dialog closes. With delbgmvol the music slider cannot move.
    ScenarioCase sc = game("volumedialog", "dwaveloop 5,\"a.wav\"\nwait 1000\nend\n",
                           "wait 400\nmenu 40024\ntype 100 60 20\n", "delbgmvol\n");
    sc.files["a.wav"] = sineWav(0.2, 441, 0.25);
    SoundRun run = runWithSound(sc);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    EXPECT_TRUE(run.result.traced("volume 100 60 100"));
    const long at = run.timeOf("volume 100 60 100");
    ASSERT_GT(at, 0);
    const double before = run.audio.rms(frameAt(at - 300), frameAt(at - 100));
    const double after = run.audio.rms(frameAt(at + 100), frameAt(at + 300));
    EXPECT_NEAR(20 * std::log10(after / before), -10.0, 0.1);
}

TEST(SoundDialogs, TheCdMenuAndTheDriveDialog) {
    ScenarioCase sc = game("cdmenu", "play \"*2\"\nwait 1500\nend\n", "wait 300\nmenu 40022\nwait 300\nmenu 40021\nwait 300\nmenu 40020\ntype alt\n");
    sc.files["cd/track01.wav"] = sineWav(0.1);
    sc.files["cd/track02.wav"] = sineWav(0.5, 441, 0.5);
    sc.files["alt/track01.wav"] = sineWav(0.1);
    sc.files["alt/track02.wav"] = sineWav(0.5, 441, 0.1);
    SoundRun run = runWithSound(sc);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    const auto cdLines = run.result.traceLines("sound ");
    const std::vector<std::string> expected = {
        "sound loop cd cd/track02.wav",   // play
        "sound stop cd cd/track02.wav",   // CD off
        "sound loop cd cd/track02.wav",   // CD on: the current track again
        "sound stop cd cd/track02.wav",   // another folder chosen
        "sound loop cd alt/track02.wav",
    };
    EXPECT_EQ(std::vector<std::string>(cdLines.begin(), cdLines.begin() + std::min(cdLines.size(), expected.size())), expected);
    EXPECT_TRUE(run.result.traced("cdfolder alt"));
    const long offAt = run.timeOf("menu 40022");
    const long onAt = run.timeOf("menu 40021");
    EXPECT_EQ(run.audio.peak(frameAt(offAt) + 1, frameAt(onAt)), 0);
}

}  // namespace

namespace {

TEST(SoundInterface, ClickAndChoiceSoundsPlayOnTheWave) {
    // The click sound when the click wait ends (not while skipping), the
    // open sound when the choices appear.
    ScenarioCase sc = game("uisounds", "あ@\nselect \"はい\",*a\n*a\nend\n", "click\n",
                           "clickvoice \"c.wav\",\"\"\nselectvoice \"o.wav\",\"m.wav\",\"d.wav\"\n");
    for (const char* f : {"c.wav", "o.wav", "m.wav", "d.wav"}) sc.files[f] = sineWav(0.1);
    SoundRun run = runWithSound(sc);
    EXPECT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    const long clickAt = run.timeOf("click 0 0");
    ASSERT_GT(clickAt, 0);
    EXPECT_EQ(run.timeOf("sound play wave c.wav"), clickAt);
    EXPECT_GE(run.timeOf("sound play wave o.wav"), clickAt);
    EXPECT_TRUE(run.result.traced("sound stop wave c.wav"));  // the single wave: the open sound replaces it
}

}  // namespace

namespace {

std::uint32_t le32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
}

TEST(AudioOut, AKillLeavesAFileThatPlaysUpToItsLastSecond) {
    // Music that never ends; the run is killed while it writes.
    ScenarioCase c = game("audio-kill", "dwaveloop 3,\"a.wav\"\n*l\nwait 100\ngoto *l\n");
    c.files["a.wav"] = sineWav(0.5);
    c.maxTimeMs = 100'000'000;  // longer than the test lasts
    const std::filesystem::path out = caseRoot() / ("audio-kill-" + std::to_string(::getpid()) + ".wav");
    std::filesystem::remove(out);
    c.extraArgs = {"--audio-out", out.string()};
    {
        RunningScenario running = startScenario(c);
        // Some seconds of sound written (a sanitizer build starts slowly).
        for (int i = 0; i < 4000 && (!std::filesystem::exists(out) || std::filesystem::file_size(out) < 2'000'000); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }  // killed here
    const std::string bytes = readFileString(out);
    ASSERT_GE(bytes.size(), 2'000'000u);
    // The header's sizes hold a whole number of frames that the file has,
    // short of what it holds by at most a second (44,100 frames of 4 bytes)
    // and the piece mixed last (at most the 100 ms of a wait, 4,410 frames).
    const std::uint32_t riff = le32At(bytes, 4);
    const std::uint32_t data = le32At(bytes, 40);
    EXPECT_EQ(riff, data + 36);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_LE(data, bytes.size() - 44);
    EXPECT_GE(data + (44100u + 4410u) * 4u, bytes.size() - 44 - (bytes.size() - 44) % 4);
    std::filesystem::remove(out);
}

}  // namespace
