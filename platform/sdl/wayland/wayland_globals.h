// What SDL 2.26 needs of a Wayland compositor before its video starts: it
// takes a compositor without an input seat (weston's headless backend has
// none) and crashes later, so the compositor is asked first.
#pragma once

namespace platform::sdl::wayland {

// The first of the compositor's globals that SDL needs and that the
// compositor $WAYLAND_DISPLAY names does not offer ("wl_seat", say); null
// when it offers them all, and when it cannot be reached (SDL then says so).
const char* MissingGlobal();

}  // namespace platform::sdl::wayland
