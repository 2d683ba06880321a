// Each desktop's part, for the desktop SDL shows on; the desktops glorp was
// built without are never asked.
#include "platform/sdl/desktop.h"

#include <cstdio>
#include <cstring>

#include "platform/sdl/video_driver.h"

#if GLORP_WITH_X11
#include "platform/sdl/x11/x11_desktop.h"
#include "platform/sdl/x11/x11_display_loss.h"
#include "platform/sdl/x11/x11_event_pump.h"
#include "platform/sdl/x11/x11_foreign_window.h"
#include "platform/sdl/x11/x11_input.h"
#include "platform/sdl/x11/x11_monitors.h"
#include "platform/sdl/x11/x11_presenter.h"
#include "platform/sdl/x11/x11_refusal.h"
#endif
#if GLORP_WITH_WAYLAND
#include "platform/sdl/wayland/shm_presenter.h"
#include "platform/sdl/wayland/wayland_display_loss.h"
#include "platform/sdl/wayland/wayland_globals.h"
#endif

namespace platform::sdl {

namespace {

// Whether SDL shows the program on X, and glorp was built for it.
[[maybe_unused]] bool X11Desktop() {
    // GLORP_WITH_X11 is a constant, so when it is 0 the && stops before OnX11 is asked.
    return GLORP_WITH_X11 && OnX11();
}

[[maybe_unused]] bool WaylandDesktop() {
    return GLORP_WITH_WAYLAND && OnWayland();
}

// Order counts: the same monitors listed in another order compare as different. Names are compared
// by content and bounds field by field.
bool SameMonitors(const std::vector<LayoutMonitor>& a, const std::vector<LayoutMonitor>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::strcmp(a[i].name, b[i].name) != 0 || !SDL_RectEquals(&a[i].bounds, &b[i].bounds)) {
            return false;
        }
    }
    return true;
}

// SDL's own list of displays, which SDL's Wayland driver keeps up to date.
bool SdlMonitorsChanged(std::vector<LayoutMonitor>& monitors) {
    // These persist between calls, so the first call always reports a change, even when SDL lists
    // no displays.
    static std::vector<LayoutMonitor> known;
    static bool read = false;
    std::vector<LayoutMonitor> now;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        LayoutMonitor monitor;
        // A display whose bounds SDL cannot give is left out, but later displays keep their SDL
        // index as display.
        if (SDL_GetDisplayBounds(i, &monitor.bounds) != 0) {
            continue;
        }
        const char* name = SDL_GetDisplayName(i);
        // A null name becomes empty, and a long name is cut to the field's size, so names that
        // differ only past that point compare equal.
        std::snprintf(monitor.name, sizeof monitor.name, "%s", name != nullptr ? name : "");
        monitor.display = i;
        // SDL's first display is taken as the primary one.
        monitor.primary = i == 0;
        now.push_back(monitor);
    }
    // The caller's list is written only when the result is true; otherwise it is left as it was.
    if (read && SameMonitors(now, known)) {
        return false;
    }
    read = true;
    known = now;
    monitors = std::move(now);
    return true;
}

}  // namespace

// X is tried before Wayland. Null comes back when neither desktop is in use or was built in.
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

// Only X can refuse. On any other desktop the result is false and reason is left untouched.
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
        // Asked of X once, on the first call made on X, and reused afterwards.
        static const WindowPlacement placement = x11::AskPlacement();
        return placement;
    }
#endif
    return WindowPlacement::AsMade;
}

// A window id names an X window: only X can have it.
const char* HandedOverProblem([[maybe_unused]] unsigned long id) {
#if GLORP_WITH_X11
    // Asks X whenever it was built in, whatever desktop SDL is on. Null means the window exists.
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
    // Callers can report this through SDL_GetError, as for any SDL failure.
    SDL_SetError("glorp was built without X11");
    return nullptr;
}

bool SaysDestroyed([[maybe_unused]] const SDL_SysWMmsg& message,
                   [[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_X11
    // Forwarded to X whenever it was built in, not only when SDL is on X.
    return x11::SaysDestroyed(message, window);
#else
    return false;
#endif
}

const char* WaylandShortfall() {
#if GLORP_WITH_WAYLAND
    return wayland::MissingGlobal();
#else
    return nullptr;
#endif
}

bool DesktopMonitorsChanged(std::vector<LayoutMonitor>& monitors) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        // X keeps its own monitor list. Every other desktop falls back to SDL's displays.
        return x11::MonitorsChanged(monitors);
    }
#endif
    return SdlMonitorsChanged(monitors);
}

// Without a window manager SDL fits a full-screen window to the monitor as
// it was when SDL listed it, again whenever the window is shown: a window
// that we place is an ordinary one.
void PlaceWindow([[maybe_unused]] SDL_Window* window, [[maybe_unused]] const SDL_Rect& bounds) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        // The window leaves full screen before x11::Place sets its bounds, but only where the
        // placement is AsMade.
        if (PlacementOnThisDesktop() == WindowPlacement::AsMade &&
            (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
            SDL_SetWindowFullscreen(window, 0);
        }
        x11::Place(window, bounds);
    }
#endif
}

void PumpEvents([[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        x11::PumpEvents(window);
        // Returns so that SDL_PumpEvents is not called as well: on X the X pump takes its place.
        return;
    }
#endif
    SDL_PumpEvents();
}

void HoldInput([[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        x11::HoldInput(window);
    }
#endif
}

bool InputHeld() {
#if GLORP_WITH_X11
    // Always false off X, so callers need no desktop check of their own.
    return X11Desktop() && x11::InputHeld();
#else
    return false;
#endif
}

bool PointerOnDesktop([[maybe_unused]] SDL_Window* window, [[maybe_unused]] int& x,
                      [[maybe_unused]] int& y) {
#if GLORP_WITH_X11
    // x and y are set only when the result is true.
    return X11Desktop() && x11::PointerAt(window, x, y);
#else
    return false;
#endif
}

void ReleaseInput([[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        x11::ReleaseInput(window);
    }
#endif
}

void KeepAbove([[maybe_unused]] SDL_Window* window, [[maybe_unused]] bool holdsInput) {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        // The window is raised holding input only when input is wanted and the placement is not
        // AsMade.
        x11::Raise(window, holdsInput && PlacementOnThisDesktop() != WindowPlacement::AsMade);
    }
#endif
}

bool WindowCovered() {
#if GLORP_WITH_X11
    return X11Desktop() && x11::Covered();
#else
    return false;
#endif
}

void EndWhenDisplayGoes() {
#if GLORP_WITH_X11
    if (X11Desktop()) {
        // Only X is asked to end the program on a lost connection. Wayland reports it through
        // DisplayConnectionFailed.
        x11::EndWhenConnectionLost();
    }
#endif
}

bool DisplayConnectionFailed([[maybe_unused]] SDL_Window* window) {
#if GLORP_WITH_WAYLAND
    // False on X and on builds without Wayland.
    if (WaylandDesktop()) {
        return wayland::ConnectionFailed(window);
    }
#endif
    return false;
}

#if !GLORP_WITH_X11
// Without X there is no window of another program to guard.
ForeignWindowTrap::ForeignWindowTrap(SDL_Window*) {}
// These stubs let callers keep the trap unconditionally; the window is never reported gone.
ForeignWindowTrap::ForeignWindowTrap(unsigned long) {}
ForeignWindowTrap::~ForeignWindowTrap() = default;
bool ForeignWindowTrap::WindowGone() {
    return false;
}
void ForeignWindowTrap::Watch(SDL_Window*) {}
#endif

}  // namespace platform::sdl
