// The codec module's entry points: the decoders of this folder and the movie
// reader behind C names.
#include "engine/sound/codec_module.h"

#include <cstring>
#include <exception>
#include <string>

namespace {

void copyOut(const std::string& text, char* out, std::size_t size) {
    // Without this test, size - 1 would wrap round to a huge count.
    if (size == 0) return;
    std::strncpy(out, text.c_str(), size - 1);
    // strncpy adds no terminator when the text fills the space: with size 4, "abcdef" becomes
    // "abc" plus this zero.
    out[size - 1] = '\0';
}

}  // namespace

extern "C" {

// Returns null on failure, since a C++ exception should not cross the C interface. On success
// release passes ownership to the caller, who must delete the stream.
__attribute__((visibility("default"))) velk::sound::SoundStream* velkoraOpenSampled(const char* file) {
    try {
        return velk::sound::openWithFfmpeg(file).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

__attribute__((visibility("default"))) velk::sound::SoundStream* velkoraOpenMidi(const char* file,
                                                                                 const char* soundfont) {
    try {
        return velk::sound::openMidi(file, soundfont).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// On failure the result is null, and failedAt and reason say why; both are written on either path,
// so failedAt must not be null.
__attribute__((visibility("default"))) velk::video::MovieDecoder* velkoraOpenMovie(const char* file, int screenWidth,
                                                                                  int screenHeight, int* failedAt,
                                                                                  char* reason,
                                                                                  std::size_t reasonSize) {
    try {
        velk::video::OpenedMovie opened = velk::video::openMovie(file, screenWidth, screenHeight);
        *failedAt = static_cast<int>(opened.failedAt);
        copyOut(opened.reason, reason, reasonSize);
        return opened.movie.release();
    } catch (const std::exception& e) {
        *failedAt = static_cast<int>(velk::video::OpenStep::Open);
        // An exception carries no step, so it is reported as a failure of Open with its own text.
        copyOut(e.what(), reason, reasonSize);
        return nullptr;
    }
}
}
