// SPDX-License-Identifier: MIT
/* Preloaded into the engine to make the X server stop answering: the first
 * VELK_DISPLAY_OPENS calls of XOpenDisplay reach the real one, every later
 * call fails as it does when the server has gone or refuses clients. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

typedef struct _XDisplay Display;
typedef Display* (*OpenDisplayFn)(const char*);

static int opens;

static OpenDisplayFn realOpenDisplay(void) {
    void* found = dlsym(RTLD_NEXT, "XOpenDisplay");
    if (found == NULL) {
        /* The window module is loaded with RTLD_LOCAL, so its libX11 is not
         * in the global scope that RTLD_NEXT searches. */
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (x11 != NULL) found = dlsym(x11, "XOpenDisplay");
    }
    return (OpenDisplayFn)found;
}

Display* XOpenDisplay(const char* name) {
    const char* allowed = getenv("VELK_DISPLAY_OPENS");
    if (allowed != NULL && opens >= atoi(allowed)) return NULL;
    ++opens;
    OpenDisplayFn real = realOpenDisplay();
    return real != NULL ? real(name) : NULL;
}
