// Until the sound modules play anything, the engine runs silently: every
// request is taken and nothing sounds.
#include "engine/sound/sound.h"

#include "engine/shell/engine.h"

namespace velk::sound {

void resetSoundBoot(Engine&) {}
void resetSoundRun(Engine&) {}
void stopAllSounds(Engine&) {}
bool isWavePlaying(Engine&) { return false; }
void playSystemSound(Engine&, const std::string&, bool) {}
void pollSoundLoops(Engine&) {}
void restartSavedSounds(Engine&) {}
void applyAttenuations(Engine&) {}
void openVolumeDialog(Engine&) {}
void openCdDriveDialog(Engine&) {}

}  // namespace velk::sound
