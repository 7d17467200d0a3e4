// SPDX-License-Identifier: MIT
// The window module's entry points, with C names so that the engine can find
// them with dlsym. Exceptions never cross the module's border.
#include "platform/window_module.h"

#include <exception>
#include <string>

#include "platform/program_module.h"
#include "platform/script_loader.h"

extern "C" {

// Wraps the display check and the making of the SDL backend for a caller that reaches them through
// C function pointers. Both functions empty the caller's text buffer first, then turn results and
// caught exceptions into a return value and a text cut to that buffer. The window maker also sets
// a flag that tells a script fault from other failures.
__attribute__((visibility("default"))) bool velkoraDisplayAvailable(char* why, std::size_t whySize) {
    velk::platform::copyToBuffer({}, why, whySize);
    try {
        std::string reason;
        const bool available = velk::platform::displayAvailable(reason);
        velk::platform::copyToBuffer(reason, why, whySize);
        return available;
    } catch (const std::exception& e) {
        velk::platform::copyToBuffer(e.what(), why, whySize);
        return false;
    } catch (...) {
        velk::platform::copyToBuffer("the window module failed", why, whySize);
        return false;
    }
}

__attribute__((visibility("default"))) velk::platform::Backend* velkoraCreateWindow(
    const velk::platform::BackendOptions* options, char* error, std::size_t errorSize, bool* badScript) {
    velk::platform::copyToBuffer({}, error, errorSize);
    *badScript = false;
    try {
        std::string why;
        auto backend = velk::platform::createSdlBackend(*options, &why);
        // An empty reason is replaced here, so a null result carries a text for the caller to
        // show.
        if (!backend) velk::platform::copyToBuffer(why.empty() ? "the window could not be made" : why, error, errorSize);
        // Ownership passes to the caller as a raw pointer, which the loader puts straight into a
        // unique_ptr; without a backend this returns null.
        return backend.release();
    } catch (const velk::platform::InputScriptError& e) {
        *badScript = true;
        velk::platform::copyToBuffer(e.what(), error, errorSize);
        return nullptr;
    } catch (const std::exception& e) {
        velk::platform::copyToBuffer(e.what(), error, errorSize);
        return nullptr;
    }
}
}
