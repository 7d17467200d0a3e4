// SPDX-License-Identifier: MIT
// The codec module's entry points: the decoders of this folder and the movie
// reader behind C names.
#include "engine/codecs/codec_module.h"

#include <exception>
#include <string>

#include "platform/program_module.h"

extern "C" {

__attribute__((visibility("default"))) velk::sound::SoundStream* velkoraOpenSampled(const char* file) {
    try {
        // The path is built from `file` inside the try as well, so a std::exception from that
        // conversion also ends as null.
        return velk::sound::openWithFfmpeg(file).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) velk::sound::SoundStream* velkoraOpenMidi(const char* file,
                                                                                 const char* soundfont) {
    try {
        // Null stands equally for a soundfont that fails to load, a piece that does not start and
        // a caught exception; the caller cannot tell them apart.
        return velk::sound::openMidi(file, soundfont).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// `failedAt` is written on success too, where it holds the last step reached (`Output`), so only
// the returned pointer tells success from failure. It must not be null.
__attribute__((visibility("default"))) velk::video::MovieDecoder* velkoraOpenMovie(const char* file, int screenWidth,
                                                                                  int screenHeight, int* failedAt,
                                                                                  char* reason,
                                                                                  std::size_t reasonSize) {
    try {
        velk::video::OpenedMovie opened = velk::video::openMovie(file, screenWidth, screenHeight);
        *failedAt = static_cast<int>(opened.failedAt);
        velk::platform::copyToBuffer(opened.reason, reason, reasonSize);
        // Released last: until here `opened` owns the movie, so an exception in the lines above
        // still frees the decoder.
        return opened.movie.release();
    } catch (const std::exception& e) {
        *failedAt = static_cast<int>(velk::video::OpenStep::Open);
        // The text is copied out because `e` ends with this handler.
        velk::platform::copyToBuffer(e.what(), reason, reasonSize);
        return nullptr;
    }
}
}
