// SPDX-License-Identifier: MIT
// Watches a program's window from outside, as the player's eye would: the
// time from starting it to the first picture below its menu bar that is not
// black (the first text of a game that starts on black), and optionally the
// resident memory a while after that. The menu bar, drawn with text of its
// own, is never looked at: only the bottom rows, as high as the game's
// picture, count.
//
// usage: first_text_probe [--picture-height H] [--rss-after MS [--cpu-over MS]] [--timeout MS] -- PROGRAM ARGS...
// prints: window_ms=W first_text_ms=T [rss_kib=R [cpu_ms_per_s=C]], W when
// the window was first seen on the display, R the resident memory MS after
// the text, C the CPU time the program took in the following MS; exit 1 when
// no text came in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

std::optional<long> windowPid(Display* d, Window w, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<long> pid;
    if (data != nullptr && format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data != nullptr) XFree(data);
    return pid;
}

// The viewable window of that process among the root's children and their
// children (a window manager's frame holds the client one level down).
Window findWindow(Display* d, Window parent, Atom pidAtom, long pid, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, parent, &root, &up, &children, &n) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
        if (windowPid(d, children[i], pidAtom) == pid) found = children[i];
        else if (depth > 0) found = findWindow(d, children[i], pidAtom, pid, depth - 1);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Whether the bottom `height` rows of the window hold a pixel brighter than
// dark grey: text, not the black of the starting screen.
bool textShown(Display* d, Window w, int height) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, w, &a) == 0 || a.height < height || a.width <= 0) return false;
    XImage* image = XGetImage(d, w, 0, a.height - height, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool lit = false;
    if (image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
        image->blue_mask == 0xFF && image->byte_order == LSBFirst) {
        // The common case, read directly: blue, green, red, unused.
        for (int y = 0; y < image->height && !lit; ++y) {
            const auto* row = reinterpret_cast<const unsigned char*>(image->data) +
                              static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            for (int x = 0; x < image->width && !lit; ++x)
                lit = row[4 * x] > 0x40 || row[4 * x + 1] > 0x40 || row[4 * x + 2] > 0x40;
        }
        XDestroyImage(image);
        return lit;
    }
    for (int y = 0; y < image->height && !lit; ++y)
        for (int x = 0; x < image->width && !lit; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            lit = ((p >> 16) & 0xFF) > 0x40 || ((p >> 8) & 0xFF) > 0x40 || (p & 0xFF) > 0x40;
        }
    XDestroyImage(image);
    return lit;
}

// The CPU time of all the process's threads so far, in nanoseconds: each
// thread's schedstat starts with the time it ran.
long long cpuNs(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    long long sum = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream stat(task.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns) sum += ns;
    }
    return ec ? -1 : sum;
}

long rssKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    int pictureHeight = 480;
    int rssAfterMs = -1;
    int cpuOverMs = -1;
    int timeoutMs = 10000;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc) break;
        if (std::strcmp(argv[i], "--picture-height") == 0) pictureHeight = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rss-after") == 0) rssAfterMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--cpu-over") == 0) cpuOverMs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--timeout") == 0) timeoutMs = std::atoi(argv[++i]);
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: first_text_probe [--picture-height H] [--rss-after MS [--cpu-over MS]] "
                             "[--timeout MS] -- PROGRAM ARGS...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "first_text_probe: no display\n");
        return 2;
    }
    // A window may go away between the look at the tree and the picture.
    XSetErrorHandler(ignoreXErrors);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[i + 1], argv + i + 1);
        _exit(127);
    }
    Window w = 0;
    double windowSeen = 0;
    std::optional<double> firstText;
    while (msSince(t0) < timeoutMs) {
        if (waitpid(child, nullptr, WNOHANG) == child) break;
        if (w == 0) {
            w = findWindow(d, DefaultRootWindow(d), pidAtom, child, 1);
            if (w != 0) windowSeen = msSince(t0);
        }
        if (w != 0 && textShown(d, w, pictureHeight)) {
            firstText = msSince(t0);
            break;
        }
        // About a look every half millisecond: finer than a display refresh.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    long rss = -1;
    double cpuPerSecond = -1;
    if (firstText && rssAfterMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(rssAfterMs));
        rss = rssKib(child);
        if (cpuOverMs > 0) {
            const long long before = cpuNs(child);
            std::this_thread::sleep_for(std::chrono::milliseconds(cpuOverMs));
            const long long after = cpuNs(child);
            if (before >= 0 && after >= before)
                cpuPerSecond = static_cast<double>(after - before) / 1e6 * 1000.0 / cpuOverMs;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(d);
    if (!firstText) {
        std::fprintf(stderr, "first_text_probe: no text within %d ms\n", timeoutMs);
        return 1;
    }
    std::printf("window_ms=%.1f first_text_ms=%.1f", windowSeen, *firstText);
    if (rss >= 0) std::printf(" rss_kib=%ld", rss);
    if (cpuPerSecond >= 0) std::printf(" cpu_ms_per_s=%.2f", cpuPerSecond);
    std::printf("\n");
    return 0;
}
