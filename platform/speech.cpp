// SPDX-License-Identifier: MIT
#include "platform/speech.h"

#include <libspeechd.h>

#include <cstdlib>
#include <iostream>

namespace velk::platform {

struct Speaker::Connection {
    SPDConnection* handle = nullptr;
    ~Connection() {
        if (handle != nullptr) spd_close(handle);
    }
};

Speaker::Speaker() = default;
Speaker::~Speaker() = default;

bool Speaker::connect() {
    if (connection_) return true;
    if (tried_) return false;
    tried_ = true;
    char* error = nullptr;
    // Started by the library when the desktop has not started it yet.
    SPDConnection* handle = spd_open2("velkora", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    if (handle == nullptr) {
        std::cerr << "velkora: no speech service (" << (error != nullptr ? error : "unknown reason")
                  << "); self-voicing is silent\n";
        std::free(error);
        return false;
    }
    connection_ = std::make_unique<Connection>();
    connection_->handle = handle;
    // The game's text is Japanese whatever the desktop's language is.
    spd_set_language(handle, "ja");
    return true;
}

void Speaker::say(std::string_view utf8) {
    if (utf8.empty() || !connect()) return;
    spd_say(connection_->handle, SPD_TEXT, std::string(utf8).c_str());
}

void Speaker::cancel() {
    if (connection_) spd_cancel(connection_->handle);
}

}  // namespace velk::platform
