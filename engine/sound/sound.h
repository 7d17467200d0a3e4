#pragma once
// The sound modules' face to the rest of the engine: what the waits, the
// menus, the save files and the window procedure ask of them.
#include <array>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace velk {
struct Engine;
}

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
};

// Every module reset of a boot and of a run.
void resetSoundBoot(Engine& e);
void resetSoundRun(Engine& e);

// Stops everything that sounds (music, wave, channels, CD, compressed music),
// without fades. `all`: also the looping wave and looping channels.
void stopAllSounds(Engine& e, bool all = true);
// The end of the process: every sound stopped, --audio-out completed.
void shutdownSound(Engine& e);
// True while a wave started without looping is still playing.
bool isWavePlaying(Engine& e);
// The voice channel (0) as the auto mode's wait sees it: true when it holds
// no voice that is still to end. A voice that ended is emptied here.
bool voiceChannelDone(Engine& e);
// A left click that the waits take: it stops a voice of the v shorthand.
void stopVoiceOnClick(Engine& e);
// A sound of the interface (click, selection, menu, button sounds).
void playSystemSound(Engine& e, const std::string& name, bool loop);
// The loop checks of the 100 ms timer.
void pollSoundLoops(Engine& e);
// Plays again what the save-file fields of SoundState name (a load's step).
void restartSavedSounds(Engine& e);
// The attenuations applied to what plays.
void applyAttenuations(Engine& e);
// The menu's CD switch changed (e.input.cdOn).
void cdSwitchChanged(Engine& e);
// Mixes the sound up to the engine's clock (and feeds the device and
// --audio-out). The shell calls it as time passes; every sound command calls
// it first, so that what it changes starts at its engine time.
void advanceSound(Engine& e);

// The two settings dialogs of the menu bar.
// A movie's sound, decoded from the movie's own file; nothing when it has
// none. An MPEG movie takes the compressed music's place (the piece stops)
// and plays at the music attenuation; an AVI movie plays at its own level.
void playMovieSound(Engine& e, const std::filesystem::path& file, bool mpeg);
void stopMovieSound(Engine& e);

void openVolumeDialog(Engine& e);
void openCdDriveDialog(Engine& e);

}  // namespace velk::sound
