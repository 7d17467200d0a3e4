// The real window. Until it is built, no display means headless.
#include "platform/platform.h"

namespace velk::platform {

bool displayAvailable() { return false; }

std::unique_ptr<Backend> createSdlBackend(const BackendOptions&) { return nullptr; }

}  // namespace velk::platform
