#include "platform/sdl/x11/x11_send.h"

// The interface Xlib offers those who write requests of their own; kept to
// this file for its macros.
#include <X11/Xlibint.h>

namespace platform::sdl::x11 {

void SendRequests(::Display* display) {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
}

}  // namespace platform::sdl::x11
