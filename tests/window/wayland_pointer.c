// SPDX-License-Identifier: MIT
/* A pointer for the Wayland window tests: a compositor without input devices
 * (sway's headless backend) gets a virtual pointer for as long as this runs,
 * which moves to a point of the output layout and clicks there.
 *
 *   velk_wayland_pointer X Y LAYOUT_WIDTH LAYOUT_HEIGHT [click]
 *
 * The requests of the compositor's virtual-pointer protocol are declared
 * here by hand, in the order that gives them their numbers: the tests need
 * four of them and no generated code. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

/* The left button's evdev code (BTN_LEFT). */
enum { kLeftButton = 0x110, kReleased = 0, kPressed = 1 };

static const struct wl_interface* kNoTypes[5] = {NULL};

static const struct wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},
    {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},
    {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},
    {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},
    {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
enum { kMotionAbsolute = 1, kButton = 2, kFrame = 4, kDestroy = 8 };
static const struct wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, NULL};

static const struct wl_interface* kCreateTypes[2] = {&wl_seat_interface, &kPointerInterface};
static const struct wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
static const struct wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests,
                                                      0, NULL};

struct Globals {
    struct wl_seat* seat;
    struct wl_proxy* manager;
};

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    struct Globals* g = data;
    (void)version;
    if (strcmp(interface, wl_seat_interface.name) == 0 && g->seat == NULL)
        g->seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, kManagerInterface.name) == 0)
        g->manager = wl_registry_bind(registry, name, &kManagerInterface, 1);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener kRegistryListener = {global, globalRemove};

static void waitMs(int ms) {
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static uint32_t now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6 || (argc == 6 && strcmp(argv[5], "click") != 0)) {
        fprintf(stderr, "usage: velk_wayland_pointer X Y LAYOUT_WIDTH LAYOUT_HEIGHT [click]\n");
        return 2;
    }
    const uint32_t x = (uint32_t)strtoul(argv[1], NULL, 10), y = (uint32_t)strtoul(argv[2], NULL, 10);
    const uint32_t width = (uint32_t)strtoul(argv[3], NULL, 10), height = (uint32_t)strtoul(argv[4], NULL, 10);
    struct wl_display* display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "velk_wayland_pointer: no Wayland display\n");
        return 1;
    }
    struct Globals g = {NULL, NULL};
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &g);
    wl_display_roundtrip(display);
    if (g.manager == NULL) {
        fprintf(stderr, "velk_wayland_pointer: the compositor has no virtual pointers\n");
        return 1;
    }
    struct wl_proxy* pointer =
        wl_proxy_marshal_constructor(g.manager, 0, &kPointerInterface, g.seat, NULL);
    wl_display_roundtrip(display);
    /* The seat gains a pointer now; the window's program binds one in
     * answer. Events sent before it has would be lost to it. */
    waitMs(300);
    wl_proxy_marshal(pointer, kMotionAbsolute, now(), x, y, width, height);
    wl_proxy_marshal(pointer, kFrame);
    wl_display_roundtrip(display);
    waitMs(100);
    if (argc == 6) {
        wl_proxy_marshal(pointer, kButton, now(), kLeftButton, kPressed);
        wl_proxy_marshal(pointer, kFrame);
        wl_display_roundtrip(display);
        waitMs(50);
        wl_proxy_marshal(pointer, kButton, now(), kLeftButton, kReleased);
        wl_proxy_marshal(pointer, kFrame);
        wl_display_roundtrip(display);
        waitMs(100);
    }
    wl_proxy_marshal(pointer, kDestroy);
    wl_proxy_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
