#include "platform/sdl/display_loss.h"

#include <cstdlib>

#include "platform/message/one_line.h"
#include "platform/sdl/video_driver.h"

namespace platform::sdl {

void EndForLostDisplay() {
    const bool wayland = OnWayland();
    const char* name = std::getenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    SayLine("the display went away (%s=%s); ending", wayland ? "WAYLAND_DISPLAY" : "DISPLAY",
            name != nullptr ? name : "");
    // Destructors would talk to the display that is gone.
    std::_Exit(0);
}

}  // namespace platform::sdl
