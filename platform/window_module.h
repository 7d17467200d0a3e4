#pragma once
// The entry points of the window module (a shared object loaded at run time).
#include <cstddef>

#include "platform/platform.h"

extern "C" {

// True when a display is there and SDL can open it.
using VelkoraDisplayAvailableFn = bool (*)();

// A new window backend, or nothing; on failure `error` (of `errorSize` bytes)
// receives why, empty when there was simply no window to be had.
using VelkoraCreateWindowFn = velk::platform::Backend* (*)(const velk::platform::BackendOptions* options, char* error,
                                                           std::size_t errorSize);
}
