/*
 * Asks SDL for the window's Wayland display handle and reads libwayland's error state on that
 * connection.
 */
#include "platform/sdl/wayland/wayland_display_loss.h"

#include <SDL_syswm.h>
#include <wayland-client-core.h>

namespace platform::sdl::wayland {

bool ConnectionFailed(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) {
        return false;
    }
    // A window not on Wayland, or one SDL cannot describe, counts as not failed.
    return info.subsystem == SDL_SYSWM_WAYLAND && info.info.wl.display != nullptr &&
           wl_display_get_error(info.info.wl.display) != 0;
}

}  // namespace platform::sdl::wayland
