#pragma once
// The sound modules' face to the rest of the engine: what the waits, the
// menus, the save files and the window procedure ask of them.
#include <string>

namespace velk {
struct Engine;
}

namespace velk::sound {

// Attenuation: the engine's volume unit, 0 (full) to 100 (silent); a script
// volume v is kept as 100 - v.
inline constexpr int kSilent = 100;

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
};

// Every module reset of a boot and of a run.
void resetSoundBoot(Engine& e);
void resetSoundRun(Engine& e);

// Stops everything that sounds (music, wave, channels, CD, compressed music).
void stopAllSounds(Engine& e);
// True while a wave started without looping is still playing.
bool isWavePlaying(Engine& e);
// A sound of the interface (click, selection, menu, button sounds).
void playSystemSound(Engine& e, const std::string& name, bool loop);
// The loop checks of the 100 ms timer.
void pollSoundLoops(Engine& e);
// Plays again what the save-file fields of SoundState name (a load's step).
void restartSavedSounds(Engine& e);
// The attenuations applied to what plays.
void applyAttenuations(Engine& e);

// The two settings dialogs of the menu bar.
void openVolumeDialog(Engine& e);
void openCdDriveDialog(Engine& e);

}  // namespace velk::sound
