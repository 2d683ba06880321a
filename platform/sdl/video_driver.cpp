#include "platform/sdl/video_driver.h"

#include <SDL.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "platform/message/one_line.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/foreign_window.h"

namespace platform::sdl {

namespace {

bool ShowsOnScreen(const char* driver) {
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

// The handed-over window must be on an X server: SDL is told to take X11.
bool ChooseHandedOver(const char* handed, std::optional<unsigned long>& handedOver) {
    handedOver = ParseWindowId(handed);
    if (!handedOver) {
        return Refuse("XSCREENSAVER_WINDOW=\"%s\" is not a window id", handed);
    }
    if (const char* problem = HandedOverProblem(*handedOver)) {
        return Refuse("XSCREENSAVER_WINDOW=%s %s", handed, problem);
    }
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    return true;
}

void SetHints() {
    // Other screen savers stay free to start; a signal ends the program
    // at once instead of becoming an SDL quit event; and a full-screen
    // window stays put when another of ours takes the focus.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A borderless full-screen window needs no decorations, and libdecor
    // would only complain that it has no plugin to draw them.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
}

// Where no session bus runs, D-Bus would launch one for SDL (through
// dbus-launch --autolaunch on X) that outlives the program: glorp does
// without. An address that cannot be reached keeps D-Bus from launching.
void DoWithoutMissingBus() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
        return;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    char bus[4096];
    if (runtime != nullptr && runtime[0] != '\0') {
        std::snprintf(bus, sizeof bus, "%s/bus", runtime);
        struct stat status {};
        if (stat(bus, &status) == 0 && S_ISSOCK(status.st_mode)) {
            return;
        }
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/glorp-has-no-session-bus", 1);
}

// A compositor that lacks what SDL needs would crash it: X11 remains where
// there is X, otherwise the reason is said.
bool TakesWayland(const char* wayland, bool& onWayland, bool onX11) {
    if (!onWayland) {
        return true;
    }
    const char* missing = WaylandShortfall();
    if (missing == nullptr) {
        return true;
    }
    onWayland = false;
    if (onX11) {
        return true;
    }
    return Refuse("the Wayland compositor (WAYLAND_DISPLAY=%s) offers no %s; nothing to show on",
                  wayland, missing);
}

// Where our own scaler draws into SDL's frame buffer of a window (on X11
// when the server cannot scale the picture, or when GLORP_X11_PRESENT=scaler
// asks for it), that buffer is SDL's image of the window in shared memory:
// an OpenGL texture in between would only add work, and windows of other
// programs may not take OpenGL at all. SDL's Wayland driver has no frame
// buffer of its own to offer (with this hint a window would get none), and
// there pictures go through a renderer anyway.
void ChooseFrameBuffers() {
    if (!OnWayland()) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
}

// With only one of the two displays named, only that one is tried: probing
// the other would add its own complaints to the reason given when it fails.
// A Wayland session names both (its Xwayland sets DISPLAY), and there the
// compositor itself gives each output its own full-screen window, where
// through Xwayland a window manager may stack them all on the focused output;
// X11 remains for when the compositor cannot be reached.
const char* DriversFor(bool x11, bool wayland) {
    if (x11 && wayland) {
        return "wayland,x11";
    }
    return wayland ? "wayland" : "x11";
}

}  // namespace

bool StartVideo(std::optional<unsigned long>& handedOver) {
    const char* handed = std::getenv("XSCREENSAVER_WINDOW");
    if (handed != nullptr && handed[0] != '\0' && !ChooseHandedOver(handed, handedOver)) {
        return false;
    }
    SetHints();
    // Without a display SDL falls back to drivers that draw where nobody
    // sees it; those are taken only when asked for by name. An empty
    // SDL_VIDEODRIVER names none and would have SDL try them all: it counts
    // as unset, for SDL too.
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (named != nullptr && named[0] == '\0') {
        unsetenv("SDL_VIDEODRIVER");
        named = nullptr;
    }
    const bool driverChosen = named != nullptr || handedOver;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!driverChosen && x11 == nullptr && wayland == nullptr) {
        return Refuse("no display to show on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    // A desktop left out of the build is not shown on.
    const bool onX11 = x11 != nullptr && GLORP_WITH_X11;
    const bool onWayland = wayland != nullptr && GLORP_WITH_WAYLAND;
    if (!driverChosen && !onX11 && !onWayland) {
        return Refuse("no display to show on: glorp was built without %s",
                      x11 != nullptr ? "X11" : "Wayland");
    }
    if (!driverChosen) {
        bool waylandUsable = onWayland;
        if (!TakesWayland(wayland, waylandUsable, onX11)) {
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, DriversFor(onX11, waylandUsable));
    }
    DoWithoutMissingBus();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Refuse("cannot open the display (DISPLAY=%s, WAYLAND_DISPLAY=%s): %s",
                      x11 != nullptr ? x11 : "", wayland != nullptr ? wayland : "", SDL_GetError());
    }
    if (!driverChosen && !ShowsOnScreen(SDL_GetCurrentVideoDriver())) {
        return Refuse("cannot open the display (DISPLAY=%s, WAYLAND_DISPLAY=%s)",
                      x11 != nullptr ? x11 : "", wayland != nullptr ? wayland : "");
    }
    ChooseFrameBuffers();
    EndWhenDisplayGoes();
    return true;
}

namespace {

bool OnDriver(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, name) == 0;
}

}  // namespace

bool OnWayland() {
    return OnDriver("wayland");
}

bool OnX11() {
    return OnDriver("x11");
}

bool Refuse(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    SayLineWith(format, arguments);
    va_end(arguments);
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return false;
}

}  // namespace platform::sdl
