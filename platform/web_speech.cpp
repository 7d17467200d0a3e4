// SPDX-License-Identifier: MIT
// Self-voicing in a page: the browser's own speech synthesis, in Japanese.
#include <emscripten.h>

#include <string>

#include "platform/speech.h"

namespace velk::platform {

// Speaks through the page's speechSynthesis object by way of small JavaScript functions. The first
// text that is not empty makes connect look for that object, and the outcome is kept, so a browser
// without it is asked once and later texts are dropped. The connection holds nothing and only
// marks success.
struct Speaker::Connection {};

Speaker::Speaker() = default;
Speaker::~Speaker() = default;

EM_JS(int, velkSpeechAvailable, (), { return typeof speechSynthesis !== 'undefined' ? 1 : 0; });
EM_JS(void, velkSpeak, (const char* text), {
    const u = new SpeechSynthesisUtterance(UTF8ToString(text));
    u.lang = 'ja-JP';
    speechSynthesis.speak(u);
});
EM_JS(void, velkHush, (), { speechSynthesis.cancel(); });

bool Speaker::connect() {
    if (connection_) return true;
    if (tried_) return false;
    tried_ = true;
    if (velkSpeechAvailable() == 0) return false;
    connection_ = std::make_unique<Connection>();
    return true;
}

void Speaker::say(std::string_view utf8) {
    if (utf8.empty() || !connect()) return;
    // The copy adds the closing zero byte that UTF8ToString reads up to; a string_view need not
    // have one.
    velkSpeak(std::string(utf8).c_str());
}

void Speaker::cancel() {
    if (connection_) velkHush();
}

}  // namespace velk::platform
