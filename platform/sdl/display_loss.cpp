#include "platform/sdl/display_loss.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/sdl/video_driver.h"

namespace platform::sdl {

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
