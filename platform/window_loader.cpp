// Loads the window module next to the program when a window is wanted.
#include <dlfcn.h>

#include <array>
#include <string>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/script_loader.h"
#include "platform/window_module.h"

namespace velk::platform {
namespace {

// The module stays loaded for the life of the process: backends made by it
// run its code until the very end.
void* windowModule(std::string& why) {
    static void* handle = nullptr;
    static std::string error;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto path = programFolder() / VELK_WINDOW_MODULE;
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* e = dlerror();
            error = e ? e : "cannot load the window module";
        }
    }
    why = error;
    return handle;
}

// The reason goes into a one-line message.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::unique_ptr<Backend> loadWindowBackend(const BackendOptions& options, std::string& why) {
    why.clear();
    void* module = windowModule(why);
    if (!module) return nullptr;
    auto available = reinterpret_cast<VelkoraDisplayAvailableFn>(dlsym(module, "velkoraDisplayAvailable"));
    auto create = reinterpret_cast<VelkoraCreateWindowFn>(dlsym(module, "velkoraCreateWindow"));
    if (!available || !create) {
        why = "the window module lacks its entry points";
        return nullptr;
    }
    std::array<char, 512> reason{};
    if (!available(reason.data(), reason.size())) {
        why = oneLine(reason.data());
        return nullptr;
    }
    bool badScript = false;
    std::unique_ptr<Backend> backend(create(&options, reason.data(), reason.size(), &badScript));
    if (!backend) {
        if (badScript) throw InputScriptError(reason.data());
        why = oneLine(reason.data());
        if (why.empty()) why = "the window could not be made";
    }
    return backend;
}

}  // namespace velk::platform
