// Each desktop's part, for the desktop SDL shows on; the desktops glorp was
// built without are never asked.
#include "platform/sdl/desktop.h"

#include "platform/sdl/video_driver.h"

#if GLORP_WITH_X11
#include "platform/sdl/x11/x11_desktop.h"
#include "platform/sdl/x11/x11_display_loss.h"
#include "platform/sdl/x11/x11_foreign_window.h"
#include "platform/sdl/x11/x11_presenter.h"
#include "platform/sdl/x11/x11_refusal.h"
#endif
#if GLORP_WITH_WAYLAND
#include "platform/sdl/wayland/shm_presenter.h"
#include "platform/sdl/wayland/wayland_display_loss.h"
#endif

namespace platform::sdl {

namespace {

// Whether SDL shows the program on X, and glorp was built for it.
[[maybe_unused]] bool X11Desktop() {
    return GLORP_WITH_X11 && OnX11();
}

[[maybe_unused]] bool WaylandDesktop() {
    return GLORP_WITH_WAYLAND && OnWayland();
}

}  // namespace

std::unique_ptr<Presenter> DesktopPresenter([[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        return x11::X11Presenter::Open(window);
    }
#endif
#if GLORP_WITH_WAYLAND
    if (WaylandDesktop()) {
        return wayland::ShmPresenter::Open(window);
    }
#endif
    return nullptr;
}

bool DesktopRefusal([[maybe_unused]] const std::optional<unsigned long>& handedOver,
                    [[maybe_unused]] char* reason, [[maybe_unused]] std::size_t size) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        return x11::Refusal(handedOver, reason, size);
    }
#endif
    return false;
}

WindowPlacement PlacementOnThisDesktop() {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        static const WindowPlacement placement = x11::AskPlacement();
        return placement;
    }
#endif
    return WindowPlacement::AsMade;
}

// A window id names an X window: only X can have it.
const char* HandedOverProblem([[maybe_unused]] unsigned long id) {
#if GLORP_WITH_X11
    return x11::WindowExists(id) ? nullptr : "names no window on the display";
#else
    return "cannot be shown: glorp was built without X11";
#endif
}

SDL_Window* AdoptHandedOver([[maybe_unused]] unsigned long id) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        return x11::AdoptForeignWindow(id);
    }
#endif
    SDL_SetError("glorp was built without X11");
    return nullptr;
}

bool SaysDestroyed([[maybe_unused]] const SDL_SysWMmsg& message,
                   [[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_X11
    return x11::SaysDestroyed(message, window);
#else
    return false;
#endif
}

void EndWhenDisplayGoes() {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        x11::EndWhenConnectionLost();
    }
#endif
}

bool DisplayConnectionFailed([[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_WAYLAND
    if (WaylandDesktop()) {
        return wayland::ConnectionFailed(window);
    }
#endif
    return false;
}

#if !GLORP_WITH_X11
// Without X there is no window of another program to guard.
ForeignWindowTrap::ForeignWindowTrap(SDL_Window*) {}
ForeignWindowTrap::ForeignWindowTrap(unsigned long) {}
ForeignWindowTrap::~ForeignWindowTrap() = default;
bool ForeignWindowTrap::WindowGone() {
    return false;
}
void ForeignWindowTrap::Watch(SDL_Window*) {}
#endif

}  // namespace platform::sdl
