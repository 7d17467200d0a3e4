// SPDX-License-Identifier: MIT
// What a save load plays again, what stopping all sounds leaves, and where
// the interface sounds go: on a fresh engine, looking at the mixer's tracks.
#include <gtest/gtest.h>

#include "engine/sound/sound_output.h"
#include "tests/sound/sound_support.h"
#include "tests/support/engine_fixture.h"
#include "engine/sound/sound.h"

namespace velk::testing {
namespace {

using sound::TrackId;

// Each test sets engine state directly or runs script commands, calls the sound code, then
// compares two views: the script-side fields in e.sound and the mixer's tracks, read through
// playing() and loops(). The two can differ, so a test names the one it means.
class SoundState : public EngineFixture {
protected:
    SoundState() {
        // Two CD tracks are needed: a disc with a single track counts as a data disc and stays
        // silent.
        for (const char* name : {"w.wav", "l.wav", "m.wav", "cd/track01.wav", "cd/track02.wav"}) {
            const std::string wav = sineWav(2.0);
            writeFile(folder_.path() / name, std::vector<std::uint8_t>(wav.begin(), wav.end()));
        }
        // The base fixture is built before this body runs, so the engine's file layer must be told
        // that the folder has changed since.
        e.files.invalidate();
    }
    bool playing(TrackId id) { return sound::outputOf(e).mixer.track(id).playing; }
    bool loops(TrackId id) { return sound::outputOf(e).mixer.track(id).loop; }
};

TEST_F(SoundState, ALoadPlaysAgainWhatTheSaveNames) {
    e.sound.musicName.clear();
    e.sound.waveName = "w.wav";  // played once: not again
    e.sound.waveLoops = false;
    e.sound.compressedName = "m.wav";
    e.sound.compressedLoops = true;
    // Unlike the wave, a CD track comes back even when it does not loop, and it keeps that
    // setting.
    e.sound.cdTrack = 2;
    e.sound.cdLoops = false;
    sound::restartSavedSounds(e);
    EXPECT_FALSE(playing(TrackId::Wave));
    EXPECT_TRUE(playing(TrackId::Compressed));
    EXPECT_TRUE(loops(TrackId::Compressed));
    EXPECT_TRUE(e.sound.compressedRemember);
    EXPECT_TRUE(playing(TrackId::Cd));
    EXPECT_FALSE(loops(TrackId::Cd));
    EXPECT_EQ(e.sound.cdTrack, 2);

    // Only the wave fields change; with the loop flag set, the same call now starts the wave too.
    e.sound.waveName = "l.wav";
    e.sound.waveLoops = true;
    sound::restartSavedSounds(e);
    EXPECT_TRUE(playing(TrackId::Wave));
    EXPECT_TRUE(loops(TrackId::Wave));
}

TEST_F(SoundState, StoppingAllLeavesOnlyWhatPlaysOnce) {
    run("wave \"w.wav\"\ndwave 3,\"w.wav\"\ndwaveloop 4,\"l.wav\"\nmp3loop \"m.wav\"\nplay \"*2\"\n");
    ASSERT_TRUE(playing(TrackId::Wave));
    sound::stopAllSounds(e);
    EXPECT_TRUE(playing(TrackId::Wave));  // a wave playing once ends by itself
    EXPECT_TRUE(playing(sound::channelTrack(3)));
    EXPECT_FALSE(playing(sound::channelTrack(4)));
    EXPECT_FALSE(playing(TrackId::Compressed));
    EXPECT_FALSE(playing(TrackId::Cd));
    EXPECT_EQ(e.sound.cdTrack, -1);
    EXPECT_TRUE(e.sound.compressedName.empty());

    // The loop takes over the single wave track from the one-shot above, so this stop ends it and
    // clears its name.
    run("waveloop \"l.wav\"\n");
    sound::stopAllSounds(e);
    EXPECT_FALSE(playing(TrackId::Wave));
    EXPECT_TRUE(e.sound.waveName.empty());
}

TEST_F(SoundState, InterfaceSoundsUseChannelTenOnceTheChannelsAreInUse) {
    sound::playSystemSound(e, "w.wav", false);
    EXPECT_TRUE(playing(TrackId::Wave));
    EXPECT_FALSE(playing(sound::channelTrack(10)));
    run("dwave 1,\"w.wav\"\n");
    // One effect channel in use is enough to move the interface sound off the wave track.
    sound::playSystemSound(e, "l.wav", false);
    EXPECT_TRUE(playing(sound::channelTrack(10)));
}

TEST_F(SoundState, ChannelsOutsideTheTableAreIgnored) {
    // Valid channels run from 0 to 49, so 50 is the first number past the end.
    run("dwave 50,\"w.wav\"\ndwave -1,\"w.wav\"\ndwaveplay 99\ndwavestop -5\ndwaveload 1000,\"w.wav\"\n");
    // Checking every channel shows that no bad number was wrapped or clamped onto a valid one.
    for (int c = 0; c < sound::kEffectChannels; ++c) EXPECT_FALSE(playing(sound::channelTrack(c))) << c;
}

TEST_F(SoundState, ADwaveplayOnAnEmptyChannelOnlySetsItsFlags) {
    run("dwaveplayloop 7\n");
    EXPECT_TRUE(e.sound.channels[7].playing);
    EXPECT_TRUE(e.sound.channels[7].loop);
    EXPECT_FALSE(playing(sound::channelTrack(7)));
    // The sound switch off: nothing loads.
    e.input.soundOn = false;
    // The file exists, so only the switch can keep the channel unloaded.
    run("dwaveload 7,\"w.wav\"\n");
    EXPECT_FALSE(e.sound.channels[7].loaded);
}

}  // namespace
}  // namespace velk::testing
