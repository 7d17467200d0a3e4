// SPDX-License-Identifier: MIT
#pragma once
// The entry points of the window module (a shared object loaded at run time).
#include <cstddef>

#include "platform/platform.h"

extern "C" {

// True when a display is named and gives a real window. Otherwise `why` (of
// `whySize` bytes) receives why, empty when no display is named at all.
using VelkoraDisplayAvailableFn = bool (*)(char* why, std::size_t whySize);

// A new window backend, or nothing; then `error` (of `errorSize` bytes)
// receives why, and `badScript` tells whether it is the input script's fault
// (the window itself could be made) or the window's.
using VelkoraCreateWindowFn = velk::platform::Backend* (*)(const velk::platform::BackendOptions* options, char* error,
                                                           std::size_t errorSize, bool* badScript);
}
