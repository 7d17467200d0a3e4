// The window module's entry points, with C names so that the engine can find
// them with dlsym. Exceptions never cross the module's border.
#include "platform/window_module.h"

#include <cstring>
#include <exception>
#include <string>

#include "platform/script_loader.h"

namespace {

void copyOut(const std::string& text, char* out, std::size_t size) {
    if (size == 0) return;
    std::strncpy(out, text.c_str(), size - 1);
    out[size - 1] = '\0';
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool velkoraDisplayAvailable(char* why, std::size_t whySize) {
    copyOut({}, why, whySize);
    try {
        std::string reason;
        const bool available = velk::platform::displayAvailable(reason);
        copyOut(reason, why, whySize);
        return available;
    } catch (const std::exception& e) {
        copyOut(e.what(), why, whySize);
        return false;
    } catch (...) {
        copyOut("the window module failed", why, whySize);
        return false;
    }
}

__attribute__((visibility("default"))) velk::platform::Backend* velkoraCreateWindow(
    const velk::platform::BackendOptions* options, char* error, std::size_t errorSize, bool* badScript) {
    copyOut({}, error, errorSize);
    *badScript = false;
    try {
        std::string why;
        auto backend = velk::platform::createSdlBackend(*options, &why);
        if (!backend) copyOut(why.empty() ? "the window could not be made" : why, error, errorSize);
        return backend.release();
    } catch (const velk::platform::InputScriptError& e) {
        *badScript = true;
        copyOut(e.what(), error, errorSize);
        return nullptr;
    } catch (const std::exception& e) {
        copyOut(e.what(), error, errorSize);
        return nullptr;
    }
}
}
