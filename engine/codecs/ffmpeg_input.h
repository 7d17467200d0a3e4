// SPDX-License-Identifier: MIT
#pragma once
// Opening a game's sound or movie file with FFmpeg. The file is the game's
// data, not to be trusted: FFmpeg reads it only as a local file (no other
// protocol, so a playlist or a reference inside it cannot open further files
// or the network) and only as one of the containers sound and movies come
// in (no playlists, concatenation lists or image sequences).
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <filesystem>
#include <string>

namespace velk::sound {

// The demuxers allowed, by FFmpeg's names: MPEG program and transport
// streams and elementary video, AVI, ASF/WMV, QuickTime/MP4, Matroska,
// Ogg, Flash video, and the sound formats (wave, Wave64, MP3, FLAC, AIFF,
// Sun au, AAC, AC-3, Creative voice, Core Audio, WavPack).
inline constexpr const char* kFfmpegContainers =
    "mpeg,mpegts,mpegvideo,avi,asf,mov,matroska,ogg,flv,wav,w64,mp3,flac,aiff,au,aac,ac3,voc,caf,wv";

// avformat_open_input on `file` with those limits; the context on success,
// null otherwise (`code` gets FFmpeg's error).
inline AVFormatContext* openFfmpegInput(const std::filesystem::path& file, int& code) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kFfmpegContainers, 0);
    // "file:" keeps a name with a colon in it from naming a protocol.
    const std::string url = "file:" + file.string();
    AVFormatContext* format = nullptr;
    code = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    return code < 0 ? nullptr : format;
}

}  // namespace velk::sound
