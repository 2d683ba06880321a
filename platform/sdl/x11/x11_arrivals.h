// Reading one of our X connections only when something may have arrived:
// Xlib already holds events, or the wait between frames saw data on it (or
// it was used since). Each read of an idle connection would find nothing.
#pragma once

#include <X11/Xlib.h>

#include "platform/sdl/connection_wait.h"

namespace platform::sdl::x11 {

inline bool MayHaveArrived(::Display* display) {
    return XQLength(display) > 0 || MayHaveData(ConnectionNumber(display));
}

// Hands every event the connection holds to `each`; false, without reading,
// when nothing may have arrived.
template <typename Each>
bool TakeArrived(::Display* display, Each each) {
    if (!MayHaveArrived(display)) {
        return false;
    }
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        each(event);
    }
    ConnectionUsed(ConnectionNumber(display));
    return true;
}

}  // namespace platform::sdl::x11
