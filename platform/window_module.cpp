// The window module's entry points, with C names so that the engine can find
// them with dlsym. Exceptions never cross the module's border.
#include "platform/window_module.h"

#include <cstring>
#include <exception>

#include "platform/script_loader.h"

extern "C" {

__attribute__((visibility("default"))) bool velkoraDisplayAvailable() {
    try {
        return velk::platform::displayAvailable();
    } catch (...) {
        return false;
    }
}

__attribute__((visibility("default"))) velk::platform::Backend* velkoraCreateWindow(
    const velk::platform::BackendOptions* options, char* error, std::size_t errorSize) {
    if (errorSize > 0) error[0] = '\0';
    try {
        return velk::platform::createSdlBackend(*options).release();
    } catch (const std::exception& e) {
        if (errorSize > 0) {
            std::strncpy(error, e.what(), errorSize - 1);
            error[errorSize - 1] = '\0';
        }
        return nullptr;
    }
}
}
