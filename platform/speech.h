// SPDX-License-Identifier: MIT
#pragma once
// The desktop's speech service (speech-dispatcher), for self-voicing. The
// connection is made at the first word, so a game that never speaks never
// starts the service.
#include <memory>
#include <string>
#include <string_view>

namespace velk::platform {

class Speaker {
public:
    Speaker();
    ~Speaker();
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Queues a UTF-8 text after what is being said.
    void say(std::string_view utf8);
    // Cuts what is being said and everything queued.
    void cancel();

private:
    bool connect();
    struct Connection;
    std::unique_ptr<Connection> connection_;
    bool tried_ = false;
};

}  // namespace velk::platform
