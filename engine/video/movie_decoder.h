// SPDX-License-Identifier: MIT
#pragma once
// A movie as the player draws it: frames in order, each with the time it is
// due, drawn into the engine's picture at the screen's size. FFmpeg is the
// one implementation; nothing else of the engine sees it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "picture/surface.h"

namespace velk::video {

class MovieDecoder {
public:
    virtual ~MovieDecoder() = default;
    // The movie's own picture size.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Decodes the next frame; false at the end of the movie (or where its
    // data stops making sense). `timeMs` is when it is due, from the start.
    virtual bool next(std::int64_t& timeMs) = 0;
    // How long the last frame stays: one frame's time at the movie's rate.
    virtual std::int64_t frameDurationMs() const = 0;
    // Draws the last decoded frame into `screen` (24 bits, its whole size),
    // scaled to fit with the movie's aspect kept and black bars beside it.
    virtual void draw(picture::Surface& screen) = 0;
};

// The steps of opening a movie that can fail, in their order.
enum class OpenStep : std::uint8_t {
    Open,     // the file is no movie the decoder reads
    Streams,  // no video stream, or none it can decode
    Size,     // a picture size that cannot be shown
    Output,   // the scaler to the screen cannot be made
};

struct OpenedMovie {
    std::unique_ptr<MovieDecoder> movie;  // empty on failure
    OpenStep failedAt = OpenStep::Open;
    std::string reason;  // readable, ASCII
};

OpenedMovie openMovie(const std::filesystem::path& file, int screenWidth, int screenHeight);

}  // namespace velk::video
