#include "platform/sdl/x11/x11_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>

#include "platform/sdl/connection_wait.h"
#include "platform/sdl/x11/x11_arrivals.h"
#include "platform/sdl/x11/x11_errors.h"

namespace platform::sdl::x11 {

namespace {

struct Watch {
    ::Display* display = nullptr;
    bool tried = false;
    int eventBase = 0;
};
Watch Watched;

bool StartWatching() {
    Watched.tried = true;
    Watched.display = XOpenDisplay(nullptr);
    if (Watched.display == nullptr) {
        return false;
    }
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Monitors as such came with RandR 1.5.
    if (!XRRQueryExtension(Watched.display, &Watched.eventBase, &errorBase) ||
        !XRRQueryVersion(Watched.display, &major, &minor) || major < 1 ||
        (major == 1 && minor < 5)) {
        XCloseDisplay(Watched.display);
        Watched.display = nullptr;
        return false;
    }
    XRRSelectInput(Watched.display, DefaultRootWindow(Watched.display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    WatchConnection(ConnectionNumber(Watched.display));
    return true;
}

// Whether the server said anything since the last look; every event on this
// connection is about the layout. The connection is read only when the wait
// between frames saw something arrive.
bool Told() {
    bool told = false;
    TakeArrived(Watched.display, [&told](XEvent& event) {
        XRRUpdateConfiguration(&event);
        told = true;
    });
    return told;
}

void Read(std::vector<LayoutMonitor>& monitors) {
    monitors.clear();
    int count = 0;
    const IgnoredErrors ignored(Watched.display);
    XRRMonitorInfo* found =
        XRRGetMonitors(Watched.display, DefaultRootWindow(Watched.display), True, &count);
    for (int i = 0; i < count; ++i) {
        LayoutMonitor monitor;
        monitor.bounds = SDL_Rect{found[i].x, found[i].y, found[i].width, found[i].height};
        monitor.primary = found[i].primary != 0;
        char* name = XGetAtomName(Watched.display, found[i].name);
        std::snprintf(monitor.name, sizeof monitor.name, "%s", name != nullptr ? name : "");
        if (name != nullptr) {
            XFree(name);
        }
        monitors.push_back(monitor);
    }
    if (found != nullptr) {
        XRRFreeMonitors(found);
    }
    // Events that came with the answers wait in Xlib's queues, where the
    // wait between frames does not see them.
    ConnectionUsed(ConnectionNumber(Watched.display));
}

}  // namespace

bool MonitorsChanged(std::vector<LayoutMonitor>& monitors) {
    if (!Watched.tried) {
        if (!StartWatching()) {
            return false;
        }
        Told();
        Read(monitors);
        return true;
    }
    if (Watched.display == nullptr || !Told()) {
        return false;
    }
    Read(monitors);
    return true;
}

}  // namespace platform::sdl::x11
