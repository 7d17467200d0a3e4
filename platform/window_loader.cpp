// SPDX-License-Identifier: MIT
// Loads the window module next to the program when a window is wanted.
#include <array>
#include <string>

#include "platform/platform.h"
#include "platform/program_module.h"
#include "platform/script_loader.h"
#include "platform/window_module.h"

namespace velk::platform {
// Turns the window module into a Backend in steps that stop at the first failure: load it, look up
// its two functions, ask for a display, then make the window. Failures return null with the reason
// in `why`, except a faulty input script, which is thrown. The module stays loaded, since the
// backend's code lies in it.
std::unique_ptr<Backend> loadWindowBackend(const BackendOptions& options, std::string& why) {
    why.clear();
    void* module = loadProgramModule(VELK_WINDOW_MODULE, why);
    if (!module) return nullptr;
    auto available =
        reinterpret_cast<VelkoraDisplayAvailableFn>(programModuleSymbol(module, "velkoraDisplayAvailable"));
    auto create = reinterpret_cast<VelkoraCreateWindowFn>(programModuleSymbol(module, "velkoraCreateWindow"));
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
        // The module reports a script fault as a flag and a text, and the exception is made anew
        // on this side.
        if (badScript) throw InputScriptError(reason.data());
        why = oneLine(reason.data());
        if (why.empty()) why = "the window could not be made";
    }
    return backend;
}

}  // namespace velk::platform
