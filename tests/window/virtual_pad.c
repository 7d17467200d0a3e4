// SPDX-License-Identifier: MIT
/* Preloaded into the engine: a pad that the test plays through SDL's virtual
 * joystick, in the engine's own process, as a player's pad reaches SDL. Once
 * the engine has started SDL's game controllers, a thread reads commands from
 * the fifo VELK_VIRTUAL_PAD names, one a line:
 *   plug               the pad is plugged in (again)
 *   unplug             the pad is pulled out
 *   button N 1|0       SDL's game-controller button N goes down or up
 *   axis N VALUE       axis N moves to VALUE (-32768 to 32767)
 * SDL is looked up where the window module loaded it, never linked. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef Uint32 (*WasInitFn)(Uint32);
typedef int (*AttachFn)(const SDL_VirtualJoystickDesc*);
typedef int (*DetachFn)(int);
typedef int (*NumFn)(void);
typedef SDL_bool (*IsVirtualFn)(int);
typedef SDL_Joystick* (*OpenFn)(int);
typedef void (*CloseFn)(SDL_Joystick*);
typedef int (*SetButtonFn)(SDL_Joystick*, int, Uint8);
typedef int (*SetAxisFn)(SDL_Joystick*, int, Sint16);

static void* sdl(void) {
    for (;;) {
        void* h = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (h != NULL) {
            WasInitFn wasInit = (WasInitFn)dlsym(h, "SDL_WasInit");
            if (wasInit != NULL && (wasInit(SDL_INIT_GAMECONTROLLER) & SDL_INIT_GAMECONTROLLER) != 0) return h;
            dlclose(h);
        }
        usleep(20000);
    }
}

static void* play(void* unused) {
    (void)unused;
    const char* path = getenv("VELK_VIRTUAL_PAD");
    void* h = sdl();
    AttachFn attach = (AttachFn)dlsym(h, "SDL_JoystickAttachVirtualEx");
    DetachFn detach = (DetachFn)dlsym(h, "SDL_JoystickDetachVirtual");
    NumFn count = (NumFn)dlsym(h, "SDL_NumJoysticks");
    IsVirtualFn isVirtual = (IsVirtualFn)dlsym(h, "SDL_JoystickIsVirtual");
    OpenFn open = (OpenFn)dlsym(h, "SDL_JoystickOpen");
    CloseFn close = (CloseFn)dlsym(h, "SDL_JoystickClose");
    SetButtonFn setButton = (SetButtonFn)dlsym(h, "SDL_JoystickSetVirtualButton");
    SetAxisFn setAxis = (SetAxisFn)dlsym(h, "SDL_JoystickSetVirtualAxis");
    if (!attach || !detach || !count || !isVirtual || !open || !close || !setButton || !setAxis) return NULL;
    FILE* in = fopen(path, "r");
    if (in == NULL) return NULL;
    SDL_Joystick* pad = NULL;
    char line[128];
    while (fgets(line, sizeof line, in) != NULL) {
        int n = 0, value = 0;
        if (strncmp(line, "plug", 4) == 0 && pad == NULL) {
            SDL_VirtualJoystickDesc desc;
            memset(&desc, 0, sizeof desc);
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "Velkora test pad";
            int index = attach(&desc);
            if (index >= 0) pad = open(index);
        } else if (strncmp(line, "unplug", 6) == 0 && pad != NULL) {
            close(pad);
            pad = NULL;
            for (int i = 0; i < count(); ++i)
                if (isVirtual(i)) detach(i);
        } else if (pad != NULL && sscanf(line, "button %d %d", &n, &value) == 2) {
            setButton(pad, n, (Uint8)value);
        } else if (pad != NULL && sscanf(line, "axis %d %d", &n, &value) == 2) {
            setAxis(pad, n, (Sint16)value);
        }
    }
    fclose(in);
    return NULL;
}

__attribute__((constructor)) static void start(void) {
    if (getenv("VELK_VIRTUAL_PAD") == NULL) return;
    pthread_t thread;
    if (pthread_create(&thread, NULL, play, NULL) == 0) pthread_detach(thread);
}
