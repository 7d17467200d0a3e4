// SPDX-License-Identifier: MIT
#pragma once
// The top of the engine: an engine built with its upcalls, the resets of
// every module, and the boot and run cycles.
#include <memory>

namespace velk {
struct Engine;
}
namespace velk::platform {
class Backend;
}

namespace velk {

// Engines are large (the variable and label tables are fixed arrays): they
// live on the heap. The engine's upcalls point into this layer.
std::unique_ptr<Engine> makeEngine(platform::Backend* backend);
// The upcalls of an engine built in place (Engine::up).
void installUpcalls(Engine& e);

}  // namespace velk

namespace velk::shell {

// Every module back to its state at the start of a boot cycle / of a run of
// the scenario; one list each, in module order.
void resetBoot(Engine& e);
void resetRun(Engine& e);

// The two cycles; returns only by shutdownEngine's unwinding.
void runEngine(Engine& e);

}  // namespace velk::shell
