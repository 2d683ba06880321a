#include "platform/sdl/display_loss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <wayland-client-core.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/video_driver.h"

namespace platform::sdl {

namespace {

// Xlib ends the process when this returns, so it never does.
int OnXConnectionLost(::Display*) {
    EndForLostDisplay();
}

}  // namespace

void EndWhenDisplayGoes() {
    if (OnX11()) {
        XSetIOErrorHandler(OnXConnectionLost);
    }
}

bool DisplayConnectionFailed(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) {
        return false;
    }
    return info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr &&
           wl_display_get_error(info.info.wl.display) != 0;
}

void EndForLostDisplay() {
    const bool wayland = OnWayland();
    const char* name = std::getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    std::fprintf(stderr, "%s: the display went away (%s=%s); ending\n",
                 program_invocation_short_name, wayland ? "WAYLAND_DISPLAY" : "DISPLAY",
                 name != nullptr ? name : "");
    std::fflush(stderr);
    // Destructors would talk to the display that is gone.
    std::_Exit(0);
}

}  // namespace platform::sdl
