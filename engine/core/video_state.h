// SPDX-License-Identifier: MIT
#pragma once
// The video module's state: the movie playing. Plain data; the module's
// code writes it.
#include <string>

namespace velk::video {

struct VideoState {
    bool playing = false;  // a movie owns the window's picture
    bool graph = false;    // an MPEG movie holds the compressed-music slot
    std::string temporaryFile;  // a movie extracted from an archive, removed when it ends
};

}  // namespace velk::video
