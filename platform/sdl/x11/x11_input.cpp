#include "platform/sdl/x11/x11_input.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/connection_wait.h"
#include "platform/sdl/x11/x11_arrivals.h"
#include "platform/sdl/x11/x11_errors.h"
#include "platform/sdl/x11/x11_foreign_window.h"

namespace platform::sdl::x11 {

namespace {

struct Held {
    ::Display* display = nullptr;
    ::Window window = 0;
    bool keyboard = false;
    bool pointer = false;
};
Held Holding;

// Our windows' visibility, on a connection of its own so that SDL's choice
// of events for them stays SDL's: a window that comes above one of ours is
// answered at once, not at the next round of raising. Errors on it (a
// window of ours already destroyed) are of no consequence.
struct CoverWatch {
    ::Display* display = nullptr;
    bool tried = false;
    static constexpr int MaxWindows = 16;
    ::Window windows[MaxWindows] = {};
    int count = 0;
};
CoverWatch Covering;

void WatchCovering(::Window window) {
    if (!Covering.tried) {
        Covering.tried = true;
        Covering.display = XOpenDisplay(nullptr);
        if (Covering.display == nullptr) {
            return;
        }
        if (!CatchErrors(Covering.display, nullptr, &Covering)) {
            XCloseDisplay(Covering.display);
            Covering.display = nullptr;
            return;
        }
        WatchConnection(ConnectionNumber(Covering.display));
    }
    if (Covering.display == nullptr) {
        return;
    }
    for (int i = 0; i < Covering.count; ++i) {
        if (Covering.windows[i] == window) {
            return;
        }
    }
    if (Covering.count == CoverWatch::MaxWindows) {
        Covering.count = 0;  // windows made since replace those long gone
    }
    Covering.windows[Covering.count++] = window;
    XSelectInput(Covering.display, window, VisibilityChangeMask);
    XFlush(Covering.display);
}

}  // namespace

bool Covered() {
    ::Display* display = Covering.display;
    if (display == nullptr) {
        return false;
    }
    bool covered = false;
    TakeArrived(display, [&covered](const XEvent& event) {
        covered = covered ||
                  (event.type == VisibilityNotify && event.xvisibility.state != VisibilityUnobscured);
    });
    return covered;
}

void HoldInput(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Window(window, info)) {
        return;
    }
    ::Display* display = info.info.x11.display;
    const ::Window id = info.info.x11.window;
    // Taking a grab we hold already costs only the answer. Events for our
    // other windows still reach them (owner events).
    Holding.display = display;
    Holding.window = id;
    Holding.keyboard =
        XGrabKeyboard(display, id, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    const unsigned mask = PointerMotionMask | ButtonPressMask | ButtonReleaseMask;
    Holding.pointer = XGrabPointer(display, id, True, mask, GrabModeAsync, GrabModeAsync, None,
                                   None, CurrentTime) == GrabSuccess;
    // Events that came with the answers wait in Xlib's queues, where the
    // wait between frames does not see them: the next pump takes them.
    ConnectionUsed(ConnectionNumber(display));
}

bool InputHeld() {
    return Holding.keyboard && Holding.pointer;
}

bool PointerAt(SDL_Window* window, int& x, int& y) {
    SDL_SysWMinfo info;
    if (!X11Window(window, info)) {
        return false;
    }
    ::Window root = 0;
    ::Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned buttons = 0;
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &x, &y,
                         &windowX, &windowY, &buttons) != False;
}

void ReleaseInput(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (Holding.display == nullptr ||
        (window != nullptr &&
         (!X11Window(window, info) || Holding.window != info.info.x11.window))) {
        return;
    }
    XUngrabKeyboard(Holding.display, CurrentTime);
    XUngrabPointer(Holding.display, CurrentTime);
    XFlush(Holding.display);
    Holding = Held{};
}

void Place(SDL_Window* window, const SDL_Rect& bounds) {
    SDL_SysWMinfo info;
    if (X11Window(window, info)) {
        XMoveResizeWindow(info.info.x11.display, info.info.x11.window, bounds.x, bounds.y,
                          static_cast<unsigned>(bounds.w), static_cast<unsigned>(bounds.h));
        XFlush(info.info.x11.display);
    }
}

void Raise(SDL_Window* window, bool activate) {
    SDL_SysWMinfo info;
    if (!X11Window(window, info)) {
        return;
    }
    ::Display* display = info.info.x11.display;
    WatchCovering(info.info.x11.window);
    XRaiseWindow(display, info.info.x11.window);
    if (activate) {
        // As a pager asks: window managers that hold back programs taking
        // the focus still follow it.
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = info.info.x11.window;
        request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] = 2;
        request.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &request);
    }
    XFlush(display);
}

}  // namespace platform::sdl::x11
