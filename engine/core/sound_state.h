// SPDX-License-Identifier: MIT
#pragma once
// The sound module's state: what plays, the channels, the volumes and the
// device. Plain data; the module's code writes it.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velk::sound {

// Attenuation: the engine's volume unit, 0 (full) to 100 (silent); a script
// volume v is kept as 100 - v.
inline constexpr int kSilent = 100;
// The raw CD volume, as the desktop mixers of the games' time counted it.
inline constexpr int kCdVolumeFull = 65535;
inline constexpr int kChannelCount = 50;
inline constexpr std::size_t kMaxSoundPressRegistrations = 50;

struct ChannelState {
    bool loaded = false;
    bool loop = false;
    bool playing = false;  // set by a start, cleared by a stop (not by the end of the sound)
    int attenuation = 0;   // as last applied
};

// The mixer, the device and --audio-out (sound_output.h).
struct SoundOutput;
struct SoundOutputDeleter {
    void operator()(SoundOutput* o) const;
};

struct SoundState {
    // What a save file keeps of the sounds and a load plays again.
    std::string musicName;  // MIDI (or converted) music playing
    std::string waveName;   // the single wave playing
    int cdTrack = -1;       // -1: none
    bool musicLoops = false;
    bool waveLoops = false;
    bool cdLoops = false;
    bool compressedLoops = false;
    bool compressedRemember = false;  // the save keeps the compressed music's name
    std::string compressedName;

    // The three attenuations and the settings the dialogs change; the
    // persistent settings file stores them.
    int voiceAttenuation = 0;
    int effectAttenuation = 0;
    int musicAttenuation = 0;
    bool bgmSliderOff = false;  // delbgmvol
    std::string cdDrive;        // the CD folder chosen in the drive dialog; empty for the default

    // Switches of the whole process.
    bool effectDemo = false;        // mode_wave_demo: effects also while skipping
    bool voiceErrorsOff = false;    // nodv
    bool voiceOnWave = false;       // the wave is a voice of the v shorthand (a click stops it)
    bool compressedPlaying = false; // a piece started and not stopped yet
    int cdFadeMs = 0;               // cdfadeout
    int compressedFadeMs = 0;       // mp3fadeout
    int cdVolume = kCdVolumeFull;   // setcdvol: the CD track's own level, 0..65535
    int cdRestoreVolume = -1;       // setcdrestorevol; -1: none
    int cdNotPlayingTicks = 0;
    bool channelsSetUp = false;     // dsound, or the first channel load
    std::array<ChannelState, kChannelCount> channels{};
    // "library|extension", lowered.
    std::vector<std::string> soundPress;

    std::unique_ptr<SoundOutput, SoundOutputDeleter> output;

    // The fields above that a save file keeps, as a copy.
    struct Kept {
        std::string musicName, waveName, compressedName;
        int cdTrack = -1;
        bool musicLoops = false, waveLoops = false, cdLoops = false, compressedLoops = false, compressedRemember = false;
    };
    Kept kept() const {
        return {musicName, waveName, compressedName, cdTrack, musicLoops, waveLoops, cdLoops, compressedLoops, compressedRemember};
    }
};

}  // namespace velk::sound
