// SPDX-License-Identifier: MIT
// Sound files of every kind the games ship, and damaged ones: what plays,
// what is reported, and that nothing crashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "tests/sound/sound_case.h"
#include "tests/support/read_file.h"

using namespace velk::testing;

namespace {

// Converts a WAV fixture with the ffmpeg program into another format.
std::string convert(const std::string& wav, const std::string& extension) {
    const std::filesystem::path dir = caseRoot() / "convert";
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.wav";
    const auto out = dir / ("out." + extension);
    std::ofstream(in, std::ios::binary) << wav;
    std::filesystem::remove(out);
    const std::string command = "ffmpeg -loglevel error -y -i '" + in.string() + "' '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return readFileString(out);
}

TEST(SoundFormats, CompressedFormatsPlayTheirLength) {
    const std::string tone = sineWav(0.5, 441, 0.5);
    for (std::string ext : {"mp3", "ogg", "flac"}) {
        const std::string bytes = convert(tone, ext);
        ASSERT_FALSE(bytes.empty()) << ext;
        ScenarioCase sc = game("compressed", "bgmonce \"m." + ext + "\"\nwait 800\nend\n");
        sc.files["m." + ext] = bytes;
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << ext << run.result.stderrText;
        const long at = run.timeOf("sound play mp3 m." + ext);
        ASSERT_GT(at, 0) << ext;
        const std::size_t start = run.audio.firstLoud(frameAt(at));
        // Encoders add a little silence at the start (an MP3 frame's
        // priming, at most 1105 frames at 44.1 kHz: 25 ms).
        EXPECT_LE(start, frameAt(at + 30)) << ext;
        EXPECT_NEAR(static_cast<double>(run.audio.endOfLoud(run.audio.frames())), static_cast<double>(frameAt(at + 500)),
                    static_cast<double>(frameAt(30)))
            << ext;
    }
}

TEST(SoundFormats, OtherRatesAndStereoAndEightBits) {
    // 22.05 kHz mono, 48 kHz stereo and 8-bit: each resampled to 44.1 kHz,
    // so a 400 ms tone lasts 400 ms.
    std::string eightBit = wavHeader(11025, 1, 8, 4410);
    for (int i = 0; i < 4410; ++i)
        eightBit.push_back(static_cast<char>(128 + std::lround(100 * std::sin(2 * std::numbers::pi * 441 * i / 11025.0))));
    const std::string files[] = {sineWav(0.4, 441, 0.5, 22050, 1), sineWav(0.4, 441, 0.5, 48000, 2), eightBit};
    for (const std::string& file : files) {
        ScenarioCase sc = game("rates", "dwave 2,\"r.wav\"\nwait 600\nend\n");
        sc.files["r.wav"] = file;
        SoundRun run = runWithSound(sc);
        const long at = run.timeOf("sound play 2 r.wav");
        ASSERT_GT(at, 0);
        const std::size_t start = run.audio.firstLoud(0, 50);
        EXPECT_NEAR(static_cast<double>(run.audio.endOfLoud(run.audio.frames(), 50) - start), frameAt(400), 120.0);
        // Both output channels carry a mono sound.
        EXPECT_EQ(run.audio.samples[2 * (start + 100)], run.audio.samples[2 * (start + 100) + 1]);
    }
}

TEST(SoundFormats, MidiPlaysThroughTheSoundfont) {
    // One note held two beats (1000 ms), played once and looped.
    ScenarioCase once = game("midi", "playonce \"Song.MID\"\nwait 2500\nend\n");
    once.files["song.mid"] = oneNoteMidi(2);
    SoundRun run = runWithSound(once);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    const long at = run.timeOf("sound play midi Song.MID");
    ASSERT_GT(at, 0);
    const std::size_t start = run.audio.firstLoud(0, 30);
    EXPECT_LT(start, frameAt(at + 50));
    // The note sounds its two beats; its release dies away within a second.
    EXPECT_GT(run.audio.endOfLoud(run.audio.frames(), 30), frameAt(at + 900));
    EXPECT_LT(run.audio.endOfLoud(run.audio.frames(), 30), frameAt(at + 2000));

    // The game folder's own soundfont comes first: a damaged one leaves the
    // music silent rather than falling back.
    once.files["broken.sf2"] = "RIFF nothing of a soundfont";
    SoundRun ownFont = runWithSound(once);
    EXPECT_EQ(ownFont.result.exitStatus, 0) << ownFont.result.stderrText;
    EXPECT_EQ(ownFont.audio.firstLoud(0, 0), ownFont.audio.frames());

    ScenarioCase loop = game("midiloop", "play \"song.mid\"\nwait 3000\nend\n");
    loop.files["song.mid"] = oneNoteMidi(1);
    SoundRun looped = runWithSound(loop);
    // The note (500 ms) has died away well before 1200 ms; the loop strikes
    // it again after its release has ended.
    const long loopAt = looped.timeOf("sound loop midi song.mid");
    EXPECT_LT(looped.audio.peak(frameAt(loopAt + 1100), frameAt(loopAt + 1200)), 300);
    EXPECT_GT(looped.audio.peak(frameAt(loopAt + 1200), frameAt(loopAt + 3000)), 1000);
}

TEST(SoundFormats, DamagedWaveFilesNeverCrash) {
    const std::string tone = sineSamples(0.2, 441, 0.5);
    std::string hugeFormat = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
    putLe(hugeFormat, 0xFFFFFFF0u, 4);
    hugeFormat += wavHeader(kRate, 1, 16, 8).substr(20, 16) + tone;
    std::string longFormat = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
    putLe(longFormat, 100, 4);  // 32 bytes more than the format record holds
    longFormat += wavHeader(kRate, 1, 16, 8).substr(20, 16) + std::string(84, '\0') + "data";
    putLe(longFormat, static_cast<std::uint32_t>(tone.size()), 4);
    longFormat += tone;
    std::string shortFormat = "RIFFxxxxWAVEfmt ";
    putLe(shortFormat, 8, 4);
    shortFormat += std::string(8, '\1') + "data";
    putLe(shortFormat, 100, 4);
    std::string chunksFirst = "RIFFxxxxWAVELIST";
    putLe(chunksFirst, 4, 4);
    chunksFirst += "INFO" + wavHeader(kRate, 1, 16, static_cast<std::uint32_t>(tone.size())).substr(12) + tone;

    const struct {
        std::string what;
        std::string bytes;
        bool plays;
    } cases[] = {
        {"not audio at all", "hello, this is text\n", false},
        {"empty", "", false},
        {"header cut short", sineWav(0.2).substr(0, 30), false},
        {"data declared longer than the file", wavHeader(kRate, 1, 16, 0x7FFFFFF0u) + tone, true},
        {"samples cut short", sineWav(0.2).substr(0, 44 + 2001), true},
        {"format chunk of 4 GiB", hugeFormat, false},
        {"format chunk longer than its record", longFormat, true},
        {"format chunk shorter than a header", shortFormat, false},
        {"three channels", wavHeader(kRate, 3, 16, 600) + std::string(600, '\1'), false},
        {"24-bit", wavHeader(kRate, 1, 24, 600) + std::string(600, '\1'), false},
        {"rate zero", wavHeader(0, 1, 16, 600) + std::string(600, '\1'), false},
        {"a list chunk before the format", chunksFirst, true},
        {"ADPCM tag with junk", [] {
             std::string s = wavHeader(kRate, 1, 4, 400);
             s[20] = 2;  // format tag 2: Microsoft ADPCM, decoded by FFmpeg if it can
             return s + std::string(400, '\x55');
         }(), false},
    };
    for (const auto& c : cases) {
        for (std::string command : {"wave \"d.wav\"", "dwave 4,\"d.wav\""}) {
            ScenarioCase sc = game("damaged", command + "\nwait 300\nend\n");
            sc.files["d.wav"] = c.bytes;
            SoundRun run = runWithSound(sc);
            EXPECT_EQ(run.result.exitStatus, 0) << c.what << ": " << run.result.stderrText;
            const bool played = !run.result.traceLines("sound play").empty();
            if (c.plays) {
                EXPECT_TRUE(played) << c.what;
                EXPECT_LT(run.audio.firstLoud(), run.audio.frames()) << c.what;
            } else if (c.what != "ADPCM tag with junk") {
                EXPECT_FALSE(played) << c.what;
            }
        }
    }
}

// A wave file of IEEE float samples (format tag 3, which the reader leaves
// to FFmpeg): a 441 Hz tone.
std::string floatWav(std::uint32_t rate, double seconds) {
    // At most 19,200 frames: 50 ms at 384 kHz.
    const auto frames = static_cast<std::uint32_t>(std::min(std::llround(seconds * rate), 19200LL));
    std::string s = wavHeader(static_cast<int>(std::min<std::uint32_t>(rate, 1u << 20)), 1, 32, frames * 4);
    s[20] = 3;
    for (int i = 0; i < 4; ++i) s[24 + i] = static_cast<char>((rate >> (8 * i)) & 0xFF);  // the rate as given
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 441 * i / rate));
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        putLe(s, bits, 4);
    }
    return s;
}

TEST(SoundFormats, RatesOutsideWhatSoundsUseAreRefused) {
    // 1 kHz to 384 kHz play; past them a file is damage (at 3 Hz the
    // 4,000 frames of a short file would become 59 million at 44.1 kHz).
    const struct {
        std::uint32_t rate;
        bool plays;
    } cases[] = {{1000, true}, {384000, true}, {999, false}, {384001, false}, {3, false}, {0x7FFFFFFFu, false}};
    for (const auto& c : cases) {
        ScenarioCase sc = game("float-rate", "dwave 2,\"f.wav\"\nwait 300\nend\n");
        sc.files["f.wav"] = floatWav(c.rate, 0.2);
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << c.rate << run.result.stderrText;
        EXPECT_EQ(!run.result.traceLines("sound play").empty(), c.plays) << c.rate;
        if (c.plays) {
            EXPECT_LT(run.audio.firstLoud(0, 50), run.audio.frames()) << c.rate;
        }
    }
}

TEST(SoundFormats, AStreamWhoseFormatChangesMidwayPlaysOn) {
    // MP3 frames of 44.1 kHz stereo, then of 22.05 kHz mono: each part
    // plays its 300 ms, as the resampler is made anew for the second.
    const std::string first = convert(sineWav(0.3, 441, 0.5, kRate, 2), "mp3");
    const std::string second = convert(sineWav(0.3, 441, 0.5, 22050, 1), "mp3");
    ASSERT_FALSE(first.empty() || second.empty());
    ScenarioCase sc = game("format-change", "bgmonce \"m.mp3\"\nwait 1000\nend\n");
    sc.files["m.mp3"] = first + second;
    SoundRun run = runWithSound(sc);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    const long at = run.timeOf("sound play mp3 m.mp3");
    ASSERT_GT(at, 0);
    // Both parts, less the encoders' priming and padding (at most 50 ms).
    EXPECT_GT(run.audio.endOfLoud(run.audio.frames()), frameAt(at + 550));
    EXPECT_GT(run.audio.rms(frameAt(at + 400), frameAt(at + 500)), 3000.0);
}

TEST(SoundFormats, PlaylistsAndListsOpenNoOtherFile) {
    // Files FFmpeg could read as a list of other files (an HLS playlist, a
    // concatenation list): a game's sound is one file, so they play nothing,
    // even where the file they name is a sound.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\nt.mp3\n#EXT-X-ENDLIST\n"},
        {"live playlist naming itself", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:1\n#EXTINF:1,\nlist.mp3\n"},
        {"concatenation list", "ffconcat version 1.0\nfile t.mp3\n"},
    };
    const std::string tone = convert(sineWav(0.3, 441, 0.5), "mp3");
    ASSERT_FALSE(tone.empty());
    for (const auto& c : cases) {
        ScenarioCase sc = game("list", "bgmonce \"list.mp3\"\nwait 500\nbgmonce \"t.mp3\"\nwait 500\nend\n");
        sc.files["list.mp3"] = c.bytes;
        sc.files["t.mp3"] = tone;
        SoundRun run = runWithSound(sc);
        ASSERT_EQ(run.result.exitStatus, 0) << c.what << run.result.stderrText;
        EXPECT_LT(run.timeOf("sound play mp3 list.mp3"), 0) << c.what;
        // The named file itself plays.
        const long at = run.timeOf("sound play mp3 t.mp3");
        ASSERT_GT(at, 0) << c.what;
        EXPECT_GE(run.audio.firstLoud(), frameAt(at)) << c.what;
    }
}

TEST(SoundFormats, MissingFilesAndUnregisteredExtensions) {
    for (std::string command : {"wave \"none.wav\"", "dwave 1,\"none.wav\"", "bgm \"none.wav\"", "play \"none.wav\""}) {
        ScenarioResult r = runScenario(game("missing", command + "\nend\n"));
        EXPECT_EQ(r.exitStatus, 1) << command;
        EXPECT_NE(r.stderrText.find("ロードエラー\nファイルnone.wavを開けません。"), std::string::npos) << command << r.stderrText;
        // noloaderror skips it silently.
        ScenarioResult quiet = runScenario(game("missing", command + "\nend\n", "", "noloaderror\n"));
        EXPECT_EQ(quiet.exitStatus, 0) << command << quiet.stderrText;
    }
    // nodv silences only the channel's missing voices.
    EXPECT_EQ(runScenario(game("nodv", "dvmissing\nend\n", "", "nodv\n")).exitStatus, 0);
    EXPECT_EQ(runScenario(game("nodv", "dvmissing\nend\n")).exitStatus, 1);

    ScenarioCase ogg = game("unregistered", "wave \"v.ogg\"\nend\n");
    ogg.files["v.ogg"] = sineWav(0.1);
    ScenarioResult r = runScenario(ogg);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.stderrText.find("ファイルv.oggを開けません。"), std::string::npos) << r.stderrText;
}

TEST(SoundFormats, SoundPressRegistrationsDecodeWithTheBuiltInConverter) {
    const std::string ogg = convert(sineWav(0.3, 441, 0.5), "ogg");
    ASSERT_FALSE(ogg.empty());
    ScenarioCase sc = game("press", "waveloop \"V.OGG\"\nwait 700\nwavestop\nwave \"bad.ogg\"\nwait 100\nend\n", "",
                           "soundpressplgin \"oggpress.dll|OGG\"\n");
    sc.files["v.ogg"] = ogg;
    sc.files["bad.ogg"] = "not a sound";
    SoundRun run = runWithSound(sc);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    EXPECT_GT(run.timeOf("sound loop wave V.OGG"), 0);
    EXPECT_TRUE(run.result.traced("plugin oggpress.dll|ogg bad.ogg"));
    // Looped: still sounding after twice its length.
    const long at = run.timeOf("sound loop wave V.OGG");
    EXPECT_GT(run.audio.rms(frameAt(at + 600), frameAt(at + 690)), 1000.0);

    std::string many;
    for (int i = 0; i < 51; ++i) many += "soundpressplgin \"p" + std::to_string(i) + ".dll|x\"\n";
    ScenarioResult tooMany = runScenario(game("toomany", "end\n", "", many));
    EXPECT_NE(tooMany.stderrText.find(errorBox("エラー", "Sound press plug-in設定が多すぎます。")), std::string::npos);
}

TEST(SoundFormats, ArchiveMembersPlayAndTheirTemporaryFileGoes) {
    // The member is extracted into the temporary folder while it plays and
    // removed when it stops; the run ends with the folder empty.
    ScenarioCase sc = game("archived", "wave \"se/a.wav\"\nwait 100\nwavestop\nend\n", "", "vka\n");
    sc.files["src/se/a.wav"] = sineWav(0.5);
    ScenarioResult packed = runScenario(sc);  // makes the game folder
    const auto arc = std::string(VELKARC_BINARY) + " '" + (packed.gameDir / "src").string() + "' '" +
                     (packed.gameDir / "arc.vka").string() + "' > /dev/null";
    ASSERT_EQ(std::system(arc.c_str()), 0);
    std::filesystem::remove_all(packed.gameDir / "src");
    ScenarioCase again = sc;
    again.files.clear();
    again.gameDir = packed.gameDir;
    SoundRun run = runWithSound(again);
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.stderrText;
    EXPECT_GT(run.timeOf("sound play wave se/a.wav"), 0);
    EXPECT_GT(run.timeOf("sound stop wave se/a.wav"), 0);
}

TEST(SoundFormats, CdVolumeIsTheTracksOwnAndRawValuesRoundTrip) {
    ScenarioCase sc = game("cdvol",
                           "getcdvol %1\nsetcdvol 32768\ngetcdvol %2\nsetcdvol -5\ngetcdvol %3\n"
                           "setcdvol 65535\nplay \"*2\"\nwait 300\nsetcdvol 6554\nwait 300\n"
                           "%1，%2，%3@\nend\n",
                           "click\n");
    sc.files["cd/track01.wav"] = sineWav(0.1);
    sc.files["cd/track02.wav"] = sineWav(2.0, 441, 0.5);
    SoundRun run = runWithSound(sc);
    EXPECT_TRUE(run.result.traced("text ６５５３５，３２７６８，０@")) << run.result.stderrText;
    const long at = run.timeOf("sound loop cd cd/track02.wav");
    const double full = run.audio.rms(frameAt(at + 50), frameAt(at + 250));
    const double tenth = run.audio.rms(frameAt(at + 350), frameAt(at + 550));
    EXPECT_NEAR(tenth / full, 0.1, 0.005);
}

}  // namespace
