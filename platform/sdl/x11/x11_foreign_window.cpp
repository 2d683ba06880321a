#include "platform/sdl/x11/x11_foreign_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/desktop.h"
#include "platform/sdl/x11/x11_errors.h"

namespace platform::sdl::x11 {

// Whether SDL's window is on X, its X side in info.
bool X11Window(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
           info.subsystem == SDL_SYSWM_X11;
}

namespace {

// A window SDL did not create reports neither a change of size nor a need
// to be drawn again by itself: the X server is asked to tell SDL.
void FollowChanges(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!X11Window(window, info)) {
        return;
    }
    // Our own selection on the window; the owner's selections stay as they are.
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask | ExposureMask);
    XFlush(info.info.x11.display);
}

}  // namespace

bool WindowExists(unsigned long id) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XWindowAttributes attributes;
    Status found = 0;
    {
        const IgnoredErrors ignored(display);
        found = XGetWindowAttributes(display, static_cast<Window>(id), &attributes);
    }
    XCloseDisplay(display);
    return found != 0;
}

// Its owner may destroy the window at any moment, also while SDL takes it;
// every error that causes is in by the end of the trap.
SDL_Window* AdoptForeignWindow(unsigned long id) {
    ForeignWindowTrap trap(id);
    SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    if (window == nullptr) {
        return nullptr;
    }
    trap.Watch(window);
    FollowChanges(window);
    if (trap.WindowGone()) {
        SDL_DestroyWindow(window);
        SDL_SetError("the window was destroyed");
        return nullptr;
    }
    // Its destruction reaches us only as a window-manager message.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return window;
}

bool SaysDestroyed(const SDL_SysWMmsg& message, SDL_Window* window) {
    SDL_SysWMinfo info;
    return message.subsystem == SDL_SYSWM_X11 && message.msg.x11.event.type == DestroyNotify &&
           X11Window(window, info) &&
           message.msg.x11.event.xdestroywindow.window == info.info.x11.window;
}

}  // namespace platform::sdl::x11

namespace platform::sdl {

using x11::CatchErrors;
using x11::ReleaseErrors;
using x11::XErrorReport;

ForeignWindowTrap::ForeignWindowTrap(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (x11::X11Window(window, info)) {
        Trap(info.info.x11.display, info.info.x11.window);
    }
}

ForeignWindowTrap::ForeignWindowTrap(unsigned long window) {
    Trap(nullptr, window);
}

ForeignWindowTrap::~ForeignWindowTrap() {
    if (!trapping_) {
        return;
    }
    if (display_ != nullptr) {
        XSync(display_, False);
    }
    ReleaseErrors(nullptr, this);
}

void ForeignWindowTrap::Trap(::Display* display, unsigned long window) {
    display_ = display;
    window_ = window;
    // Every connection: SDL's message box, for one, opens one of its own to
    // ask about the window it is shown over.
    trapping_ = CatchErrors(
        nullptr,
        [](void* owner, const XErrorReport& error) {
            auto* trap = static_cast<ForeignWindowTrap*>(owner);
            const bool noWindow = error.code == BadWindow || error.code == BadDrawable;
            if (noWindow && error.resource == trap->window_) {
                trap->windowGone_ = true;
            }
        },
        this);
}

void ForeignWindowTrap::Watch(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (x11::X11Window(window, info)) {
        display_ = info.info.x11.display;
    }
}

bool ForeignWindowTrap::WindowGone() {
    if (!trapping_) {
        return false;
    }
    if (display_ != nullptr) {
        XSync(display_, False);
    }
    return windowGone_;
}

}  // namespace platform::sdl
