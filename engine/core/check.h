// SPDX-License-Identifier: MIT
#pragma once
// VELK_ASSERT: an invariant the code relies on. Checked in debug, sanitizer
// and fuzz builds (VELK_CHECKS), where a broken one aborts like a crash, so
// that fuzzing finds it; compiled out of release builds.
#if defined(VELK_CHECKS) || !defined(NDEBUG)
#include <cstdio>
#include <cstdlib>
#define VELK_ASSERT(cond)                                                                      \
    do {                                                                                       \
        if (!(cond)) {                                                                         \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
#else
#define VELK_ASSERT(cond) static_cast<void>(sizeof(static_cast<bool>(cond)))
#endif
