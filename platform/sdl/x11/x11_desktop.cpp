/*
 * Decides how full-screen windows get placed, on a separate X connection that is closed before the
 * answer returns. It first follows the EWMH _NET_SUPPORTING_WM_CHECK chain to see whether a window
 * manager runs. Then it looks for _NET_WM_FULLSCREEN_MONITORS among the atoms the root's
 * _NET_SUPPORTED lists. The whole probe runs under IgnoredErrors, so a window id left behind by a
 * departed manager reads as None.
 */
#include "platform/sdl/x11/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/sdl/x11/x11_errors.h"

namespace platform::sdl::x11 {

namespace {

// The window that a property of type WINDOW on `window` names, or None.
::Window WindowProperty(::Display* display, ::Window window, ::Atom property) {
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    ::Window named = None;
    // Only one 32-bit item of type WINDOW is asked for. A failed request, or any other type,
    // format or count, leaves None.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &left, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
        // Xlib returns format-32 data as an array of long, hence the read through unsigned long
        // rather than a 32-bit type.
        named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

// The EWMH test: the root names a window that names itself. A window manager
// that has gone leaves the root naming a window that no longer exists, which
// the caller's ignored errors swallow.
bool WindowManagerRuns(::Display* display) {
    const ::Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const ::Window named = WindowProperty(display, DefaultRootWindow(display), check);
    return named != None && WindowProperty(display, named, check) == named;
}

bool Announces(::Display* display, const char* name) {
    const ::Atom wanted = XInternAtom(display, name, False);
    ::Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // Up to 4096 atoms are read in one request. A longer list is cut there, so an atom past that
    // point counts as not announced.
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False, XA_ATOM,
                           &type, &format, &count, &left, &data) == Success &&
        type == XA_ATOM && format == 32) {
        const unsigned long* atoms = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == wanted;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

WindowPlacement PlacementBy(::Display* display) {
    const IgnoredErrors ignored(display);
    if (!WindowManagerRuns(display)) {
        return WindowPlacement::AsMade;
    }
    return Announces(display, "_NET_WM_FULLSCREEN_MONITORS") ? WindowPlacement::ByWindowManager
                                                             : WindowPlacement::Ourselves;
}

}  // namespace

WindowPlacement AskPlacement() {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return WindowPlacement::AsMade;
    }
    const WindowPlacement placement = PlacementBy(display);
    XCloseDisplay(display);
    return placement;
}

}  // namespace platform::sdl::x11
