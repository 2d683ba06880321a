#include "platform/sdl/x11/x11_display_loss.h"

#include <X11/Xlib.h>

#include "platform/sdl/display_loss.h"

namespace platform::sdl::x11 {

namespace {

// Xlib ends the process when this returns, so it never does.
int OnConnectionLost(::Display*) {
    EndForLostDisplay();
}

}  // namespace

void EndWhenConnectionLost() {
    XSetIOErrorHandler(OnConnectionLost);
}

}  // namespace platform::sdl::x11
