#include "platform/web_storage.h"

#include <emscripten.h>

namespace velk::platform {

// The page's script (web/velkora-pre.js) owns the storage and its mount.
EM_JS(void, velkPersistFiles, (), {
    if (Module['velkoraPersist']) Module['velkoraPersist']();
});

void persistToBrowserStorage() { velkPersistFiles(); }

}  // namespace velk::platform
