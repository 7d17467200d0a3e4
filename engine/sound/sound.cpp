// SPDX-License-Identifier: MIT
// Music, the single wave, the 50 effect channels, CD tracks, compressed
// music and the volumes: the engine's requests turned into tracks of the
// mixer.
#include "engine/sound/sound.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "archive/archive.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/trace.h"
#include "engine/core/menu_bar.h"
#include "engine/sound/sound_commands.h"
#include "engine/sound/sound_output.h"
#include "engine/sound/wave_file.h"
#include "platform/ascii.h"
#include "platform/desktop.h"
#include "platform/encoding.h"
#include "platform/files.h"

namespace velk::sound {
namespace {

namespace fs = std::filesystem;

// Frames of the output in `ms` milliseconds: 44.1 a millisecond.
std::uint64_t framesIn(std::int64_t ms) { return static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0)) * kOutputRate / 1000; }

// The CD's quiet second after its fade, as the drive took to stop.
constexpr std::uint32_t kCdStopMs = 1000;

// The text after the last `.`, lowered (a trail byte of cp932 is never a
// `.`, so the byte search is safe).
std::string extensionOf(const std::string& path) {
    const auto dot = path.rfind('.');
    // A name without a dot gives an empty string, and "BGM.MID" gives "mid".
    return dot == std::string::npos ? std::string() : platform::foldAsciiBytes(path.substr(dot + 1));
}

// Effect channels are traced by their bare number: Channel0 is 5, so the track with id 12 is
// written as "7".
std::string deviceName(TrackId id) {
    switch (id) {
        case TrackId::Midi: return "midi";
        case TrackId::Wave: return "wave";
        case TrackId::Cd: return "cd";
        case TrackId::Compressed: return "mp3";
        case TrackId::Movie: return "movie";
        default: return std::to_string(static_cast<int>(id) - static_cast<int>(TrackId::Channel0));
    }
}

void traceSound(Engine& e, std::string_view what, TrackId id, std::string_view cp932Name) {
    // Leaves before the strings are put together, so a run without tracing pays next to nothing.
    if (!shell::tracing(e)) return;
    shell::traceCp932(e, "sound", std::string(what) + " " + deviceName(id) + " " + std::string(cp932Name));
}

// Stops and empties a track; its extracted archive member goes with it.
void emptyTrack(Engine& e, TrackId id) {
    SoundOutput& o = outputOf(e);
    const auto at = static_cast<std::size_t>(id);
    // Traced before the clearing below, while the name and the playing flag are still there.
    if (o.mixer.track(id).playing) traceSound(e, "stop", id, o.traceName[at]);
    // Destroying the stream comes before removing the file, because a stream may read its file
    // while it plays, as the wave reader does.
    o.mixer.clear(id);
    o.traceName[at].clear();
    if (!o.temporaryFile[at].empty()) {
        e.files.remove(o.temporaryFile[at]);
        o.temporaryFile[at].clear();
    }
}

// The soundfont for MIDI: the first .sf2/.sf3 of the game folder, then
// VELKORA_SOUNDFONT, then Debian's General MIDI soundfonts.
std::optional<fs::path> findSoundfont(Engine& e) {
    // The folder is looked through again for each MIDI piece opened, so nothing is cached here.
    // The first match in the listing's order wins.
    for (const std::string& name : e.files.folderFiles(".")) {
        const std::string ext = extensionOf(name);
        if (ext == "sf2" || ext == "sf3") return e.files.absolute(name);
    }
    std::error_code ec;
    // With the error code passed in, a path that cannot be examined counts as no file instead of
    // throwing.
    if (const char* env = std::getenv("VELKORA_SOUNDFONT"); env && *env && fs::is_regular_file(env, ec)) return fs::path(env);
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf3/default-GM.sf3",
                          "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf3/MuseScore_General.sf3",
                          "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"})
        if (fs::is_regular_file(p, ec)) return fs::path(p);
    // Without a soundfont openSound leaves the stream empty, and the music stays silent without a
    // message.
    return std::nullopt;
}

// Midi and Wave choose the decoder by the file's extension; Any hands the file to FFmpeg whatever
// it is called.
enum class Decoder { Midi, Wave, Any };

// Carries an opened sound from openSound to its track. Whoever takes the stream must also store
// the temporary name in the same track's slot, or emptyTrack will not remove the file.
struct SoundSource {
    std::unique_ptr<SoundStream> stream;
    std::string temporary;  // an extracted archive member, removed with the sound
};

// Removes an extracted member unless the sound took it.
struct PendingTemporary {
    // The destructor works through this reference, so the guard must not outlive the engine's
    // files. An empty path means there is nothing to remove.
    platform::GameFiles& files;
    std::string path;
    ~PendingTemporary() {
        if (!path.empty()) files.remove(path);
    }
};

// Finds and opens a sound: a loose file, else an archive member. Nothing
// when it is skipped (silenced, or a file that cannot be decoded).
std::optional<SoundSource> openSound(Engine& e, const std::string& name, Decoder decoder, bool silenced) {
    // Checking mode looks the file up and plays nothing.
    if (script::checking(e)) {
        // The lookup takes the same silenced flag as real playback, and the empty result makes the
        // callers start no track.
        script::checkResource(e, name, silenced);
        return std::nullopt;
    }
    std::string path = name;
    PendingTemporary temporary{e.files, {}};
    // A loose file wins over an archive member of the same name.
    if (!e.files.exists(name)) {
        // A copy goes in because the variable is used for two things: the name that was asked for
        // before the call, the path of the extracted file after it.
        std::string extracted = name;
        if (!archive::loadResource(e.archives, e.files, extracted)) {
            if (silenced) return std::nullopt;
            shell::reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name);
        }
        // From here on the guard owns the extracted file. Returning early, for want of a soundfont
        // or a decoder, removes it again.
        path = temporary.path = extracted;
    }
    const fs::path host = e.files.absolute(path);
    std::unique_ptr<SoundStream> stream;
    if (decoder == Decoder::Any) {
        stream = openWithFfmpeg(host);
    } else {
        const std::string ext = extensionOf(path);
        // The extension has to fit the decoder: a ".mid" asked for as a wave is not played as MIDI
        // but needs a registration like other formats.
        if (ext == (decoder == Decoder::Midi ? "mid" : "wav")) {
            if (decoder == Decoder::Wave) {
                // A wave file that is not plain PCM is passed on to FFmpeg inside this call.
                stream = openWaveFile(host);
            } else if (auto font = findSoundfont(e)) {
                stream = openMidi(host, *font);
            }
        } else {
            // A sound-press registration for the extension: the built-in
            // converter (FFmpeg) stands in for every plug-in.
            auto reg = std::find_if(e.sound.soundPress.begin(), e.sound.soundPress.end(), [&](const std::string& r) {
                // The extension stands after the last bar, so "plugin.dll|ogg" matches
                // "sound.OGG". Both sides were lowered beforehand, which makes the plain
                // comparison enough. A registration without a bar matches nothing.
                const auto bar = r.rfind('|');
                return bar != std::string::npos && r.substr(bar + 1) == ext;
            });
            if (reg == e.sound.soundPress.end()) {
                if (silenced) return std::nullopt;
                shell::reportErrorf(e, "ロードエラー", "ファイル%sを開けません。", name);
            }
            stream = openWithFfmpeg(host);
            if (!stream) {
                // When the converter fails, the trace names the registration and the sound, and
                // the game goes on in silence.
                shell::traceCp932(e, "plugin", *reg + " " + name);
                return std::nullopt;
            }
        }
    }
    // A file that is found but holds no sound plays nothing, without a box:
    // the game goes on as with a silent file.
    if (!stream) return std::nullopt;
    // Taking the path with exchange leaves the guard's copy empty, so its destructor keeps the
    // file. From now on the file belongs to the sound.
    SoundSource s{std::move(stream), std::exchange(temporary.path, {})};
    return s;
}

// Shared by MIDI, wave, CD and compressed music. Effect channels go their own way, since they can
// be loaded well before they start.
void startTrack(Engine& e, TrackId id, SoundSource source, bool loop, const std::string& name, double gain) {
    SoundOutput& o = outputOf(e);
    const auto at = static_cast<std::size_t>(id);
    // Must come before the new file name is stored, otherwise the clearing would delete the file
    // of the sound about to play.
    emptyTrack(e, id);
    o.mixer.load(id, std::move(source.stream));
    o.temporaryFile[at] = std::move(source.temporary);
    o.traceName[at] = name;
    // Set before play, so the first frame mixed already has the right volume.
    o.mixer.track(id).gain = gain;
    o.mixer.play(id, loop);
    traceSound(e, loop ? "loop" : "play", id, name);
}

// Skip mode keeps new waves and effects from starting unless the script asked for them with
// mode_wave_demo. Music does not pass through this test.
bool effectsMayStart(Engine& e) { return e.input.soundOn && (!e.input.skipMode || e.sound.effectDemo); }

// --- MIDI and the single wave ---

void stopMidi(Engine& e) {
    emptyTrack(e, TrackId::Midi);
    // The name goes too, since restartSavedSounds takes a name left here for a piece to play
    // again. Callers must therefore not pass in a reference to this very field.
    e.sound.musicName.clear();
}

void playMidi(Engine& e, const std::string& name, bool loop) {
    stopMidi(e);
    e.sound.musicLoops = false;
    if (name.empty()) return;
    // Recorded before the file is opened, so a piece that cannot be played, for want of a
    // soundfont say, is still known by name.
    e.sound.musicName = name;
    auto source = openSound(e, name, Decoder::Midi, e.images.noLoadError);
    if (!source) return;
    startTrack(e, TrackId::Midi, std::move(*source), loop, name, 1.0);
    // Reached just when the piece really started; after a failed opening the flag stays false.
    e.sound.musicLoops = loop;
}

void stopWave(Engine& e) {
    emptyTrack(e, TrackId::Wave);
    e.sound.waveLoops = false;
    e.sound.waveName.clear();
}

void playWave(Engine& e, const std::string& name, bool loop) {
    stopWave(e);
    // The old wave has been stopped by now, so an empty name, or sound switched off, still
    // silences the track.
    if (name.empty() || !effectsMayStart(e)) return;
    auto source = openSound(e, name, Decoder::Wave, e.images.noLoadError);
    if (!source) return;
    // Unlike the MIDI name, this one is recorded after the file has opened, so a wave that failed
    // leaves no name behind.
    e.sound.waveName = name;
    e.sound.waveLoops = loop;
    startTrack(e, TrackId::Wave, std::move(*source), loop, name, 1.0);
}

// --- effect channels ---

bool validChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

// Channel 0 follows the voice volume, the other 49 the effect volume.
int channelAttenuation(const Engine& e, int channel) {
    return channel == 0 ? e.sound.voiceAttenuation : e.sound.effectAttenuation;
}

// `playing` is reset even with nothing loaded, because startChannel sets it for an empty channel
// too. The loop flag keeps its last value. The caller must have checked the channel number.
void stopChannel(Engine& e, int channel) {
    ChannelState& c = e.sound.channels[static_cast<std::size_t>(channel)];
    c.playing = false;
    if (!c.loaded) return;
    c.loaded = false;
    emptyTrack(e, channelTrack(channel));
}

// Prepares the channel without starting it, and stops what was there even if nothing new can be
// loaded. The gain is left to startChannel, so a volume changed in between is still honoured.
void loadChannel(Engine& e, int channel, const std::string& name, bool silenced) {
    stopChannel(e, channel);
    if (name.empty() || !effectsMayStart(e)) return;
    auto source = openSound(e, name, Decoder::Wave, silenced);
    if (!source) return;
    // From the first loaded effect on, playSystemSound uses a channel instead of the wave track.
    e.sound.channelsSetUp = true;
    SoundOutput& o = outputOf(e);
    const TrackId id = channelTrack(channel);
    // No emptyTrack is needed here: stopChannel has just cleared the track and its temporary file.
    o.mixer.load(id, std::move(source->stream));
    o.temporaryFile[static_cast<std::size_t>(id)] = std::move(source->temporary);
    o.traceName[static_cast<std::size_t>(id)] = name;
    e.sound.channels[static_cast<std::size_t>(channel)].loaded = true;
}

void startChannel(Engine& e, int channel, bool loop) {
    ChannelState& c = e.sound.channels[static_cast<std::size_t>(channel)];
    c.loop = loop;
    c.playing = true;
    // Reported even when nothing is loaded, so a voice that is silenced or missing still counts as
    // started; voiceChannelDone then finds it finished.
    if (channel == 0) e.up.voiceStarted(e);  // channel 0 is the voices' own
    c.attenuation = channelAttenuation(e, channel);
    if (!c.loaded) return;
    const TrackId id = channelTrack(channel);
    Mixer& m = mixerOf(e);
    m.track(id).gain = attenuationGain(c.attenuation);
    // A sound that had ended starts again from its beginning, so one dwaveload serves several
    // dwaveplay commands. One still playing is not restarted.
    m.play(id, loop);
    traceSound(e, loop ? "loop" : "play", id, outputOf(e).traceName[static_cast<std::size_t>(id)]);
}

void playChannel(Engine& e, int channel, const std::string& name, bool loop, bool silenced) {
    loadChannel(e, channel, name, silenced);
    startChannel(e, channel, loop);
}

// --- CD tracks: files cd/trackNN.* ---

std::string cdFolder(const Engine& e) { return e.sound.cdDrive.empty() ? std::string("cd") : e.sound.cdDrive; }

// The number of a "trackNN.ext" name; 0 for any other name.
int trackNumber(const std::string& name) {
    // Case is folded first, so "Track02.OGG" is found as well.
    const std::string n = platform::foldAsciiBytes(name);
    if (n.rfind("track", 0) != 0) return 0;
    std::size_t i = 5;
    int number = 0;
    // Two digits as the tracks of a disc were counted (at most 99).
    for (; i < n.size() && i < 7 && n[i] >= '0' && n[i] <= '9'; ++i) number = number * 10 + (n[i] - '0');
    // Exactly two digits and then a dot are wanted: "track07.ogg" gives 7, while "track7.ogg" and
    // "track100.ogg" give 0. "track00.ogg" gives 0 too and so counts as no track.
    if (i != 7 || i >= n.size() || n[i] != '.') return 0;
    return number;
}

// The mixer decides, not the recorded track number: a track that has played to its end, or has no
// file, is not playing.
bool isCdPlaying(Engine& e) { return e.input.cdOn && mixerOf(e).track(TrackId::Cd).playing; }

void haltCd(Engine& e) { emptyTrack(e, TrackId::Cd); }

// A plain linear share of the full volume, unlike the decibel steps of the other volumes.
double cdGain(const Engine& e) { return static_cast<double>(e.sound.cdVolume) / kCdVolumeFull; }

void playTrack(Engine& e, int track) {
    // With the CD switched off the caller's cdTrack stays recorded, and cdSwitchChanged starts it
    // later.
    if (!e.input.cdOn) return;
    haltCd(e);
    std::string file;
    int count = 0;
    const std::string folder = cdFolder(e);
    std::vector<std::pair<int, std::string>> tracks;
    for (const std::string& name : e.files.folderFiles(folder))
        if (int n = trackNumber(name); n > 0) {
            tracks.emplace_back(n, name);
            // The highest number counts, not how many files there are: a folder with just track02
            // and track05 is a disc of five tracks.
            count = std::max(count, n);
        }
    // A disc of one track is a data disc: nothing plays.
    if (count <= 1) return;
    // Beyond the end the last track plays: on that disc of five, a request for 9 becomes 5.
    track = std::min(track, count);
    for (const auto& [n, name] : tracks)
        if (n == track) {
            file = folder + "/" + name;
            break;
        }
    // A gap in the numbering is not filled: asking for 3 when there are just 2 and 5 plays
    // nothing.
    if (file.empty()) return;
    auto stream = openWithFfmpeg(e.files.absolute(file));
    if (!stream) return;
    // The temporary name stays empty, for this is the player's own file and must not be deleted
    // when the track stops.
    startTrack(e, TrackId::Cd, SoundSource{std::move(stream), {}}, e.sound.cdLoops, file, cdGain(e));
}

void stopCd(Engine& e, bool fade) {
    // -1 means that no track is asked for. Nothing is halted in that case, so a caller that must
    // have the track empty calls haltCd itself.
    if (e.sound.cdTrack == -1) return;
    const int ms = e.sound.cdFadeMs;
    e.sound.cdTrack = -1;
    // Without a fade time, or with nothing sounding, there is nothing to wait for, and both pauses
    // below are skipped.
    if (!fade || ms <= 0 || e.input.cdFadeOff || !isCdPlaying(e)) {
        haltCd(e);
        return;
    }
    // The volume falls to nothing over the fade time, then the drive
    // stops and takes a second; the engine waits meanwhile.
    SoundOutput& o = outputOf(e);
    traceSound(e, "fade", TrackId::Cd, o.traceName[static_cast<std::size_t>(TrackId::Cd)]);
    // The level runs from 1 to 0 on top of the CD's gain, so a quiet CD fades from its own volume.
    // A fade of 2000 ms takes 88200 frames.
    o.mixer.fadeOut(TrackId::Cd, Fade{Fade::Kind::Linear, 1.0, 0.0, framesIn(ms), 0});
    shell::sleepMs(e, static_cast<std::uint32_t>(ms));
    // The wait above has to cover the whole fade, because this cuts off whatever is left of it.
    haltCd(e);
    shell::sleepMs(e, kCdStopMs);
}

void playCd(Engine& e, int track, bool loop) {
    // Track 0 is the request to stop, so `play "*0"` fades the CD out. A star with no number after
    // it ends here as well, since atoi gives 0.
    if (track == 0) {
        stopCd(e, true);
        return;
    }
    // Asking again for the track that is sounding leaves it undisturbed, and its loop setting too.
    if (track != e.sound.cdTrack || !isCdPlaying(e)) {
        stopCd(e, true);
        // Set after stopCd, which puts the field back to -1, and before playTrack, which reads the
        // loop flag.
        e.sound.cdTrack = track;
        e.sound.cdLoops = loop;
        playTrack(e, track);
    }
}

void setCdVolume(Engine& e, int value) {
    e.sound.cdVolume = std::clamp(value, 0, kCdVolumeFull);
    // Works with no CD loaded as well, since the gain is a property of the track.
    mixerOf(e).track(TrackId::Cd).gain = cdGain(e);
}

// --- compressed music ---

void stopCompressed(Engine& e, bool fade) {
    // Does nothing unless a name is recorded and the playing flag is set. Callers that want a new
    // piece without the old one's fade clear that flag first.
    if (e.sound.compressedName.empty() || !e.sound.compressedPlaying) return;
    const int ms = e.sound.compressedFadeMs;
    if (fade && ms > 0 && mixerOf(e).track(TrackId::Compressed).playing) {
        // From the music's attenuation to silence, a quarter decibel a step,
        // over the fade time; the engine waits meanwhile.
        SoundOutput& o = outputOf(e);
        traceSound(e, "fade", TrackId::Compressed, o.traceName[static_cast<std::size_t>(TrackId::Compressed)]);
        // The fade starts at the attenuation in force, so there is no jump: with 20 it runs from
        // 20 to 100. Starting from 0 would make the music loud for a moment.
        o.mixer.fadeOut(TrackId::Compressed,
                        Fade{Fade::Kind::Attenuation, static_cast<double>(e.sound.musicAttenuation), kSilent, framesIn(ms), 0});
        shell::sleepMs(e, static_cast<std::uint32_t>(ms));
    }
    e.sound.compressedPlaying = false;
    e.sound.compressedLoops = false;
    emptyTrack(e, TrackId::Compressed);
    // Callers must not pass this field itself as the name of the next piece, since it is emptied
    // here before the new name is stored.
    e.sound.compressedName.clear();
}

void playCompressed(Engine& e, const std::string& name, bool loop) {
    // May block for the length of the old piece's fade; the new file is looked up after that.
    stopCompressed(e, true);
    e.sound.compressedLoops = false;
    if (name.empty()) return;
    e.sound.compressedName = name;
    auto source = openSound(e, name, Decoder::Any, e.images.noLoadError);
    // Set even if the file could not be opened, so that the next stop still clears the recorded
    // name.
    e.sound.compressedPlaying = true;
    if (source)
        startTrack(e, TrackId::Compressed, std::move(*source), loop, name, attenuationGain(e.sound.musicAttenuation));
    e.sound.compressedLoops = loop;
}

// --- commands ---

void cmdPlay(Engine& e, bool loop) {
    const std::string name = script::readString(e);
    // The mixing is brought on before the tracks are changed; the other sound commands do this at
    // the same point, after reading their arguments.
    advanceSound(e);
    // A leading star asks for a CD track, so "*3" is track 3; anything else is the name of a MIDI
    // file. Starting one kind does not stop the other.
    if (!name.empty() && name[0] == '*') {
        playCd(e, std::atoi(name.c_str() + 1), loop);
        return;
    }
    playMidi(e, name, loop);
}

// The unnamed flag is there for the signature the command table expects; looping is decided by
// which command was used.
void cmdPlayLoop(Engine& e, bool) { cmdPlay(e, true); }
void cmdPlayonce(Engine& e, bool) { cmdPlay(e, false); }

// Ends CD and MIDI music but leaves waves, effects and compressed music sounding.
void cmdPlaystop(Engine& e, bool) {
    advanceSound(e);
    stopCd(e, true);
    stopMidi(e);
}

void cmdWave(Engine& e, bool) {
    const std::string name = script::readString(e);
    advanceSound(e);
    // The wave track now holds a plain effect, so a click must not cut it off as it would a voice.
    e.sound.voiceOnWave = false;
    playWave(e, name, false);
}

void cmdWaveloop(Engine& e, bool) {
    const std::string name = script::readString(e);
    advanceSound(e);
    e.sound.voiceOnWave = false;
    playWave(e, name, true);
}

void cmdWavestop(Engine& e, bool) {
    advanceSound(e);
    stopWave(e);
}

// The effect channels sound on. Both the CD and the compressed music may fade here, one after the
// other, and the script waits for the two.
void cmdStop(Engine& e, bool) {
    advanceSound(e);
    stopCd(e, true);
    stopMidi(e);
    stopWave(e);
    stopCompressed(e, true);
}

void cmdModeWaveDemo(Engine& e, bool) { e.sound.effectDemo = true; }
// Known to the command table but without effect.
void cmdVoltest(Engine&, bool) {}

void cmdSoundpressplgin(Engine& e, bool) {
    if (e.sound.soundPress.size() >= kMaxSoundPressRegistrations)
        shell::reportErrorf(e, "エラー", "Sound press plug-in設定が多すぎます。");
    // Lowered on the way in, because openSound compares the part after the bar with a lowered
    // extension.
    e.sound.soundPress.push_back(platform::foldAsciiBytes(script::readString(e)));
}

// A channel number and, for most channel commands, a file name.
int readChannel(Engine& e) { return script::readNumber(e); }

// The arguments are read to their end before the channel is checked, so a refused channel still
// leaves the script at the next command.
void cmdDwaveWith(Engine& e, bool loop) {
    const int channel = readChannel(e);
    script::expectComma(e);
    const std::string name = script::readString(e);
    advanceSound(e);
    if (loop) e.sound.voiceOnWave = false;
    // A channel outside 0-49 is no channel: the command does nothing.
    if (!validChannel(channel)) return;
    // An empty name is the way to stop a channel with this command.
    if (name.empty()) {
        stopChannel(e, channel);
        return;
    }
    // Either switch silences a missing file here, nodv included, whereas dwaveload heeds the
    // general one alone.
    playChannel(e, channel, name, loop, e.images.noLoadError || e.sound.voiceErrorsOff);
}

void cmdDwave(Engine& e, bool) { cmdDwaveWith(e, false); }
void cmdDwaveloop(Engine& e, bool) { cmdDwaveWith(e, true); }

void cmdDwaveload(Engine& e, bool) {
    const int channel = readChannel(e);
    script::expectComma(e);
    const std::string name = script::readString(e);
    advanceSound(e);
    if (!validChannel(channel)) return;
    loadChannel(e, channel, name, e.images.noLoadError);
}

// Starts what dwaveload put on the channel. An empty channel is marked as playing but makes no
// sound.
void cmdDwaveplayWith(Engine& e, bool loop) {
    const int channel = readChannel(e);
    advanceSound(e);
    if (validChannel(channel)) startChannel(e, channel, loop);
}
void cmdDwaveplay(Engine& e, bool) { cmdDwaveplayWith(e, false); }
void cmdDwaveplayloop(Engine& e, bool) { cmdDwaveplayWith(e, true); }

void cmdDwavestop(Engine& e, bool) {
    const int channel = readChannel(e);
    advanceSound(e);
    if (validChannel(channel)) stopChannel(e, channel);
}

void cmdNodv(Engine& e, bool) { e.sound.voiceErrorsOff = true; }
void cmdDsound(Engine& e, bool) { e.sound.channelsSetUp = true; }

// Volumes: a script volume v is kept as the attenuation 100 - v; it is
// stored before it is checked, as the original did.
void readVolume(Engine& e, int& attenuation) {
    // A script volume of 80 becomes attenuation 20, and 120 becomes -20, which the next line
    // reports.
    attenuation = kSilent - script::readNumber(e);
    if (attenuation < 0 || attenuation > kSilent) shell::reportErrorf(e, "エラー", "ボリュームは０～１００です。");
    advanceSound(e);
    // Passes the new value on to sounds already playing, so the change is heard without restarting
    // them.
    applyAttenuations(e);
}

void cmdVoicevol(Engine& e, bool) { readVolume(e, e.sound.voiceAttenuation); }
void cmdSevol(Engine& e, bool) { readVolume(e, e.sound.effectAttenuation); }
void cmdMp3vol(Engine& e, bool) { readVolume(e, e.sound.musicAttenuation); }
void cmdDelbgmvol(Engine& e, bool) { e.sound.bgmSliderOff = true; }

void cmdGetcdvol(Engine& e, bool) {
    if (script::skipBlanks(e) != '%') shell::reportErrorf(e, "構文エラー", "getcdvolの引数は数字変数です。");
    // Steps over the percent sign, so the number read next is the variable's index: "%5" writes
    // the volume to variable 5.
    ++e.script.buffer.position;
    script::numVar(e, script::readNumber(e)) = e.sound.cdVolume;
    // Comes after the assignment, since the value was written straight into the variable.
    script::applyIntLimits(e);
}

void cmdSetcdvol(Engine& e, bool) {
    const int v = script::readNumber(e);
    advanceSound(e);
    setCdVolume(e, v);
}
void cmdSetcdrestorevol(Engine& e, bool) { e.sound.cdRestoreVolume = script::readNumber(e); }
// -1 stands for no stored volume and makes restorecdvol do nothing.
void cmdResetcdrestorevol(Engine& e, bool) { e.sound.cdRestoreVolume = -1; }
void cmdRestorecdvol(Engine& e, bool) {
    advanceSound(e);
    if (e.sound.cdRestoreVolume != -1) setCdVolume(e, e.sound.cdRestoreVolume);
}

// In milliseconds; with zero or less stopCd halts the CD at once, without the quiet second.
void cmdCdfadeout(Engine& e, bool) { e.sound.cdFadeMs = script::readNumber(e); }
void cmdMp3fadeout(Engine& e, bool) { e.sound.compressedFadeMs = script::readNumber(e); }

void compressedCommand(Engine& e, bool loop, bool remember) {
    const std::string name = script::readString(e);
    advanceSound(e);
    // May first wait while the old piece fades out.
    playCompressed(e, name, loop);
    // Tells a piece that a save should name from one it should not: mp3 and bgmonce clear the
    // flag, while the save and loop commands set it.
    e.sound.compressedRemember = remember;
}
void cmdMp3(Engine& e, bool) { compressedCommand(e, false, false); }
void cmdBgmonce(Engine& e, bool) { compressedCommand(e, false, false); }
void cmdMp3save(Engine& e, bool) { compressedCommand(e, false, true); }
void cmdBgmsave(Engine& e, bool) { compressedCommand(e, false, true); }
void cmdMp3loop(Engine& e, bool) { compressedCommand(e, true, true); }
void cmdBgm(Engine& e, bool) { compressedCommand(e, true, true); }

using script::CommandEntry;
using script::CommandGroup;

// Binds script words to handlers and says whether a word belongs to the define part, the running
// part or both. The volume commands appear twice under different names, as defsevol and sevol do,
// and share one handler.
constexpr std::array kSoundCommands{
    CommandEntry{"cdfadeout", CommandGroup::Both, cmdCdfadeout},
    CommandEntry{"getcdvol", CommandGroup::Both, cmdGetcdvol},
    CommandEntry{"setcdvol", CommandGroup::Both, cmdSetcdvol},
    CommandEntry{"setcdrestorevol", CommandGroup::Both, cmdSetcdrestorevol},
    CommandEntry{"resetcdrestorevol", CommandGroup::Both, cmdResetcdrestorevol},
    CommandEntry{"restorecdvol", CommandGroup::Both, cmdRestorecdvol},
    CommandEntry{"mp3fadeout", CommandGroup::Both, cmdMp3fadeout},
    CommandEntry{"mode_wave_demo", CommandGroup::DefineOnly, cmdModeWaveDemo},
    CommandEntry{"soundpressplgin", CommandGroup::DefineOnly, cmdSoundpressplgin},
    CommandEntry{"nodv", CommandGroup::DefineOnly, cmdNodv},
    CommandEntry{"dsound", CommandGroup::DefineOnly, cmdDsound},
    CommandEntry{"delbgmvol", CommandGroup::DefineOnly, cmdDelbgmvol},
    CommandEntry{"defvoicevol", CommandGroup::DefineOnly, cmdVoicevol},
    CommandEntry{"defsevol", CommandGroup::DefineOnly, cmdSevol},
    CommandEntry{"defmp3vol", CommandGroup::DefineOnly, cmdMp3vol},
    CommandEntry{"voltest", CommandGroup::RunOnly, cmdVoltest},
    CommandEntry{"play", CommandGroup::RunOnly, cmdPlayLoop},
    CommandEntry{"playonce", CommandGroup::RunOnly, cmdPlayonce},
    CommandEntry{"stop", CommandGroup::RunOnly, cmdStop},
    CommandEntry{"wave", CommandGroup::RunOnly, cmdWave},
    CommandEntry{"wavestop", CommandGroup::RunOnly, cmdWavestop},
    CommandEntry{"playstop", CommandGroup::RunOnly, cmdPlaystop},
    CommandEntry{"waveloop", CommandGroup::RunOnly, cmdWaveloop},
    CommandEntry{"dwave", CommandGroup::RunOnly, cmdDwave},
    CommandEntry{"dwaveload", CommandGroup::RunOnly, cmdDwaveload},
    CommandEntry{"dwaveplay", CommandGroup::RunOnly, cmdDwaveplay},
    CommandEntry{"dwaveplayloop", CommandGroup::RunOnly, cmdDwaveplayloop},
    CommandEntry{"dwaveloop", CommandGroup::RunOnly, cmdDwaveloop},
    CommandEntry{"dwavestop", CommandGroup::RunOnly, cmdDwavestop},
    CommandEntry{"voicevol", CommandGroup::RunOnly, cmdVoicevol},
    CommandEntry{"sevol", CommandGroup::RunOnly, cmdSevol},
    CommandEntry{"mp3vol", CommandGroup::RunOnly, cmdMp3vol},
    CommandEntry{"mp3", CommandGroup::RunOnly, cmdMp3},
    CommandEntry{"bgmonce", CommandGroup::RunOnly, cmdBgmonce},
    CommandEntry{"mp3save", CommandGroup::RunOnly, cmdMp3save},
    CommandEntry{"bgmsave", CommandGroup::RunOnly, cmdBgmsave},
    CommandEntry{"mp3loop", CommandGroup::RunOnly, cmdMp3loop},
    CommandEntry{"bgm", CommandGroup::RunOnly, cmdBgm},
};

}  // namespace

// The table is a constant with static storage, so the span stays valid while the program runs.
std::span<const script::CommandEntry> soundCommands() { return kSoundCommands; }

void playVoice(Engine& e, std::string_view rest, bool onChannel) {
    advanceSound(e);
    // For a rest of "01" the path is "voice\01.wav".
    const std::string path = "voice\\" + std::string(rest) + ".wav";
    if (onChannel) {
        playChannel(e, 0, path, false, e.images.noLoadError || e.sound.voiceErrorsOff);
        return;
    }
    // Marks the wave as a voice, which lets stopVoiceOnClick end it. On channel 0 startChannel
    // reports the voice itself; here that has to be done by hand.
    e.sound.voiceOnWave = true;
    e.up.voiceStarted(e);
    playWave(e, path, false);
}

// Clears names and flags by hand because stopAllSounds leaves some behind: the name of a wave
// playing once, for instance, and that of compressed music not marked as playing.
void resetSoundBoot(Engine& e) {
    stopAllSounds(e);
    e.sound.musicName.clear();
    e.sound.waveName.clear();
    e.sound.compressedName.clear();
    e.sound.cdTrack = -1;
    e.sound.musicLoops = e.sound.waveLoops = e.sound.cdLoops = e.sound.compressedLoops = false;
    e.sound.voiceOnWave = false;
}

void resetSoundRun(Engine& e) {
    stopAllSounds(e);
    // stopCd returns early when no track is recorded, so the CD is halted here whatever the record
    // says.
    haltCd(e);
    e.sound.musicName.clear();
    e.sound.waveName.clear();
    e.sound.compressedName.clear();
    e.sound.cdTrack = -1;
    e.sound.compressedRemember = false;
}

void stopAllSounds(Engine& e, bool all) {
    advanceSound(e);
    SoundState& s = e.sound;
    s.cdLoops = s.musicLoops = s.compressedLoops = false;
    // Remembered before the flag is cleared, because it decides below whether the wave is stopped.
    const bool waveLooped = s.waveLoops;
    s.waveLoops = false;
    // No fade here or for the compressed music below, so this call does not wait for one.
    stopCd(e, false);
    stopMidi(e);
    // With `all` false the wave and the effect channels sound on.
    if (all) {
        // A wave playing once is left to end by itself.
        if (waveLooped) stopWave(e);
        // As with the wave, looping effects are stopped and those playing once may finish.
        for (int c = 0; c < kChannelCount; ++c)
            if (s.channels[static_cast<std::size_t>(c)].loop) stopChannel(e, c);
    }
    stopCompressed(e, false);
    emptyTrack(e, TrackId::Movie);
}

void shutdownSound(Engine& e) {
    // Leaves one-shot waves and effects sounding, so the two lines after it stop the rest.
    stopAllSounds(e);
    stopWave(e);
    for (int c = 0; c < kChannelCount; ++c) stopChannel(e, c);
    // Has to be last: emptying a track goes through the output, to clear the mixer and remove
    // temporary files.
    closeSoundOutput(e);
}

bool isWavePlaying(Engine& e) {
    advanceSound(e);
    const Track& t = mixerOf(e).track(TrackId::Wave);
    // A looping wave does not count, since waiting for its end would not finish.
    return t.playing && !t.loop;
}

Sounding soundingNow(Engine& e) {
    Mixer& m = mixerOf(e);
    Sounding now;
    now.music = m.track(TrackId::Midi).playing;
    now.wave = m.track(TrackId::Wave).playing;
    now.cd = m.track(TrackId::Cd).playing;
    now.compressed = m.track(TrackId::Compressed).playing;
    for (int i = 0; i < kChannelCount; ++i) {
        const auto id = static_cast<std::size_t>(channelTrack(i));
        // Both flags are needed: the channel's own stays set after its sound has run out, and the
        // mixer's is what drops at the end. Channels that fail the test keep their default entry.
        if (e.sound.channels[static_cast<std::size_t>(i)].playing && m.track(channelTrack(i)).playing)
            now.channels[static_cast<std::size_t>(i)] = outputOf(e).traceName[id];
    }
    return now;
}

bool voiceChannelDone(Engine& e) {
    advanceSound(e);
    ChannelState& c = e.sound.channels[0];
    // A looping voice counts as done, otherwise waiting for it would hold the script for good.
    if (!c.playing || c.loop) return true;
    // A voice that was never loaded (sound off, file skipped) has nothing to
    // wait for.
    if (c.loaded && mixerOf(e).track(TrackId::Channel0).playing) return false;
    // Frees the finished voice and removes its extracted file, if it had one.
    stopChannel(e, 0);
    return true;
}

void stopVoiceOnClick(Engine& e) {
    // A wave started by the script's own wave commands is left alone.
    if (!e.sound.voiceOnWave) return;
    advanceSound(e);
    stopWave(e);
    e.sound.voiceOnWave = false;
}

void playSystemSound(Engine& e, const std::string& name, bool loop) {
    advanceSound(e);
    // Interface sounds use effect channel 10 once the channels are in use.
    if (e.sound.channelsSetUp) {
        constexpr int kInterfaceChannel = 10;
        // Takes the place of whatever effect was on channel 10.
        playChannel(e, kInterfaceChannel, name, loop, e.images.noLoadError);
        return;
    }
    playWave(e, name, loop);
}

void pollSoundLoops(Engine& e) {
    // Loops restart in the mixer at the frame their sound ends; the timer
    // only keeps the mixing going while the engine is idle.
    advanceSound(e);
}

void restartSavedSounds(Engine& e) {
    advanceSound(e);
    SoundState& s = e.sound;
    if (s.cdTrack != -1) {
        // Putting -1 in first makes playCd see a new track and lets its stopCd return at once, so
        // there is no fade before the restart.
        const int track = std::exchange(s.cdTrack, -1);
        playCd(e, track, s.cdLoops);
    }
    // Passed as a copy, because stopMidi empties musicName before playMidi has used the name.
    if (!s.musicName.empty()) playMidi(e, std::string(s.musicName), s.musicLoops);
    // A wave that played once is over by the time of a restart, so just a looping one comes back.
    if (!s.waveName.empty() && s.waveLoops) playWave(e, std::string(s.waveName), true);
    if (!s.compressedName.empty()) {
        const std::string name = s.compressedName;
        // With the flag down stopCompressed does nothing, so the restart comes without a fade.
        s.compressedPlaying = false;
        playCompressed(e, name, s.compressedLoops);
        // The name came back with the saved state, so the piece goes on being remembered.
        s.compressedRemember = true;
    }
}

std::vector<save::PlayingSound> playingSounds(Engine& e) {
    advanceSound(e);
    SoundOutput& o = outputOf(e);
    std::vector<save::PlayingSound> out;
    // Music and CD are kept whether they loop or not; waves and effects just when they loop. Movie
    // sound is not listed.
    const auto keep = [&](TrackId id, bool onlyLooping) {
        const Track& t = o.mixer.track(id);
        if (!t.playing || !t.stream || (onlyLooping && !t.loop)) return;
        const auto at = static_cast<std::size_t>(id);
        // The position is counted from the start of the current round, so a loop on its third
        // round does not have to be skipped through three times.
        out.push_back({static_cast<int>(id), o.traceName[at], t.loop, t.played});
    };
    keep(TrackId::Midi, false);
    keep(TrackId::Cd, false);
    keep(TrackId::Compressed, false);
    keep(TrackId::Wave, true);
    for (int c = 0; c < kChannelCount; ++c) keep(channelTrack(c), true);
    return out;
}

void restorePlayingSounds(Engine& e, const std::vector<save::PlayingSound>& sounds) {
    advanceSound(e);
    SoundOutput& o = outputOf(e);
    // The fields as the checkpoint put them back; stopping a sound clears
    // some of them, which a sound that is not playing again keeps.
    SoundState& s = e.sound;
    // Taken before the first stop, since the stop functions clear several of these fields.
    const SoundState::Kept saved = s.kept();
    const auto kept = [&](TrackId id) -> const save::PlayingSound* {
        for (const save::PlayingSound& p : sounds)
            if (p.track == static_cast<int>(id)) return &p;
        // Nothing listed for a track means that it was silent or not worth keeping, and whatever
        // sounds there now is stopped below.
        return nullptr;
    };
    // Still as it was: the same sound, looping or not as it did.
    const auto goesOn = [&](TrackId id, const save::PlayingSound* p) {
        const Track& t = o.mixer.track(id);
        // The position is not compared: a sound that is still running plays on without a break,
        // even if it has moved past the recorded place.
        return p && t.playing && t.stream && t.loop == p->loop && o.traceName[static_cast<std::size_t>(id)] == p->name;
    };
    const auto where = [&](TrackId id, const save::PlayingSound& p) {
        // A file that could not be opened leaves the track stopped, and there is nothing to skip.
        if (o.mixer.track(id).playing) o.mixer.skip(id, p.frames);
    };

    const save::PlayingSound* midi = kept(TrackId::Midi);
    if (!goesOn(TrackId::Midi, midi)) {
        stopMidi(e);
        if (midi) {
            playMidi(e, midi->name, midi->loop);
            where(TrackId::Midi, *midi);
        } else {
            // A piece that could not play (no soundfont) is still the one a save names.
            s.musicName = saved.musicName;
            s.musicLoops = saved.musicLoops;
        }
    }
    const save::PlayingSound* cd = kept(TrackId::Cd);
    if (!goesOn(TrackId::Cd, cd)) {
        // haltCd and not stopCd, which could fade and would also reset the track number.
        haltCd(e);
        s.cdTrack = saved.cdTrack;
        s.cdLoops = saved.cdLoops;
        // Goes to playTrack directly, past the fades of playCd. The loop flag has to be back in
        // place by then, because playTrack reads it.
        if (cd && saved.cdTrack > 0) {
            playTrack(e, saved.cdTrack);
            where(TrackId::Cd, *cd);
        }
    }
    const save::PlayingSound* compressed = kept(TrackId::Compressed);
    if (!goesOn(TrackId::Compressed, compressed)) {
        emptyTrack(e, TrackId::Compressed);
        // Clears by hand what stopCompressed would clear, but without its fade. With the flag
        // down, playCompressed does not wait either.
        s.compressedPlaying = false;
        s.compressedName.clear();
        if (compressed) {
            playCompressed(e, compressed->name, compressed->loop);
            where(TrackId::Compressed, *compressed);
        } else {
            s.compressedName = saved.compressedName;
            s.compressedLoops = saved.compressedLoops;
        }
    } else {
        // The save's field holds the name only when it is remembered; the
        // piece that goes on keeps its own.
        s.compressedName = compressed->name;
        // Keeps stopCompressed working for a piece that was not restarted; without the flag a
        // later stop would pass it by.
        s.compressedPlaying = true;
    }
    // Put back after both branches, so it holds for a restarted piece and for one that went on.
    s.compressedRemember = saved.compressedRemember;
    const save::PlayingSound* wave = kept(TrackId::Wave);
    if (!goesOn(TrackId::Wave, wave)) {
        stopWave(e);
        if (wave) {
            // Started as a loop, since playingSounds lists the wave just when it loops.
            playWave(e, wave->name, true);
            where(TrackId::Wave, *wave);
        } else {
            // A wave that played once is not played again, as after a load.
            s.waveName = saved.waveName;
        }
    }
    for (int c = 0; c < kChannelCount; ++c) {
        const TrackId id = channelTrack(c);
        const save::PlayingSound* p = kept(id);
        if (goesOn(id, p)) continue;
        stopChannel(e, c);
        if (p) {
            // Looping, since one-shot effects are not listed, and silenced, so a missing effect
            // file does not interrupt the restoring with a message.
            playChannel(e, c, p->name, true, true);
            where(id, *p);
        }
    }
    // A voice is played once and so is not among the restored waves; a click must not stop the
    // loop that may be on the track now.
    s.voiceOnWave = false;
}

void applyAttenuations(Engine& e) {
    Mixer& m = mixerOf(e);
    for (int c = 0; c < kChannelCount; ++c) {
        ChannelState& ch = e.sound.channels[static_cast<std::size_t>(c)];
        // The value is recorded for empty channels too, but the gain goes just to loaded ones;
        // startChannel sets it for the rest.
        ch.attenuation = channelAttenuation(e, c);
        if (ch.loaded) m.track(channelTrack(c)).gain = attenuationGain(ch.attenuation);
    }
    m.track(TrackId::Compressed).gain = attenuationGain(e.sound.musicAttenuation);
}

void cdSwitchChanged(Engine& e) {
    advanceSound(e);
    if (!e.input.cdOn) {
        // The track stays recorded; turning the CD on plays it again.
        const int track = e.sound.cdTrack;
        haltCd(e);
        // Keeps the number that turning the CD back on will need.
        e.sound.cdTrack = track;
        return;
    }
    if (e.sound.cdTrack > 0) {
        // With 0 recorded playCd sees a different track and starts it. The number is positive
        // here, so it is not taken for the request to stop.
        const int track = std::exchange(e.sound.cdTrack, 0);
        playCd(e, track, e.sound.cdLoops);
    }
}

void playMovieSound(Engine& e, const std::filesystem::path& file, bool mpeg) {
    // Happens before the file is opened, so the music ends even if the movie has no sound to play.
    if (mpeg) stopCompressed(e, false);
    std::unique_ptr<SoundStream> stream = openWithFfmpeg(file);
    if (!stream) return;
    Mixer& m = mixerOf(e);
    // Goes straight to the mixer without a trace name or temporary file, since the caller passes a
    // real path.
    m.load(TrackId::Movie, std::move(stream));
    // The sound of an mpeg movie takes the place of the music and so follows its volume; that of
    // other movies plays at full gain.
    m.track(TrackId::Movie).gain = mpeg ? attenuationGain(e.sound.musicAttenuation) : 1.0;
    m.play(TrackId::Movie, false);
    traceSound(e, "play", TrackId::Movie, file.filename().string());
}

void stopMovieSound(Engine& e) { emptyTrack(e, TrackId::Movie); }

void openVolumeDialog(Engine& e) {
    advanceSound(e);
    SoundState& s = e.sound;
    platform::VolumeDialog d;
    d.caption = platform::sj("ボリュームの設定");
    d.labels = {platform::sj("ボイス"), platform::sj("効果音"), platform::sj("ＢＧＭ")};
    // The dialog works with volumes and the engine with attenuations: an attenuation of 30 is
    // shown as 70, and apply turns it back the same way.
    d.volumes = {kSilent - s.voiceAttenuation, kSilent - s.effectAttenuation, kSilent - s.musicAttenuation};
    d.lastDisabled = s.bgmSliderOff;
    // The positions are read back and applied while the sliders move, and
    // once more when the dialog closes.
    auto apply = [&e](const std::array<int, 3>& v) {
        // Runs while the dialog is open, so the player hears a slider as it moves. The clamp keeps
        // the attenuations within 0 to 100 whatever the dialog hands back.
        SoundState& st = e.sound;
        st.voiceAttenuation = kSilent - std::clamp(v[0], 0, kSilent);
        st.effectAttenuation = kSilent - std::clamp(v[1], 0, kSilent);
        if (!st.bgmSliderOff) st.musicAttenuation = kSilent - std::clamp(v[2], 0, kSilent);
        advanceSound(e);
        applyAttenuations(e);
    };
    const auto result = e.backend->volumeDialog(d, apply);
    if (!result) {
        shell::trace(e, "input", "end");
        shell::endGame(e);
    }
    // The closing positions go through the same path as the moves, so the trace below shows the
    // values in force.
    apply(*result);
    shell::trace(e, "volume", std::to_string(kSilent - s.voiceAttenuation) + " " + std::to_string(kSilent - s.effectAttenuation) +
                                  " " + std::to_string(kSilent - s.musicAttenuation));
}

void openCdDriveDialog(Engine& e) {
    advanceSound(e);
    SoundState& s = e.sound;
    // This text stands for an empty cdDrive, and it is turned back into one when the choice is
    // read.
    const std::string byDefault = platform::sj("デフォルト");
    platform::ChoiceDialog d;
    d.caption = platform::sj("ＣＤドライブ選択");
    // Besides the game's own folder: every optical disc mounted now, and the
    // folder chosen before (which may be any folder).
    d.choices = {byDefault};
    // A disc whose path has no cp932 form is left out, and a path already in the list is not added
    // twice.
    for (const std::filesystem::path& disc : platform::opticalDiscFolders())
        if (auto name = platform::utf8ToCp932(disc.string()))
            if (std::find(d.choices.begin(), d.choices.end(), *name) == d.choices.end()) d.choices.push_back(*name);
    if (!s.cdDrive.empty()) {
        auto at = std::find(d.choices.begin(), d.choices.end(), s.cdDrive);
        // A folder no longer among the mounted discs is added so that it can stay selected. insert
        // returns a new iterator, as growing the list makes the old one invalid.
        if (at == d.choices.end()) at = d.choices.insert(d.choices.end(), s.cdDrive);
        d.selected = static_cast<int>(at - d.choices.begin());
    }
    const platform::DialogResult r = e.backend->choiceDialog(d);
    switch (r.kind) {
        case platform::DialogResult::Kind::Abandoned:
            shell::trace(e, "input", "end");
            shell::endGame(e);
        case platform::DialogResult::Kind::Ok: break;
        default: return;
    }
    s.cdDrive = r.text == byDefault ? std::string() : r.text;
    shell::traceCp932(e, "cdfolder", cdFolder(e));
    // The track that was current plays again from the new folder.
    const int track = s.cdTrack;
    // Leaves the recorded track number alone. As nothing is sounding afterwards, playCd below
    // starts the track without a fade.
    haltCd(e);
    if (track > 0) {
        // With the old number still recorded, 0 would not be needed for an emptied track, but it
        // marks clearly that the request is a new one.
        s.cdTrack = 0;
        playCd(e, track, s.cdLoops);
    }
}

}  // namespace velk::sound
