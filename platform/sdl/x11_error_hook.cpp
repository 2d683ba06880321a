#include "platform/sdl/x11_error_hook.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace platform::sdl {

namespace {

struct Hooked {
    ::Display* display = nullptr;
    XErrorSink sink = nullptr;
    void* owner = nullptr;
};

// One entry per presented window; a few.
constexpr int MaxHooked = 32;
Hooked Connections[MaxHooked];

// Xlib converts each error that arrives on the connection, answered or
// not, with the connection's converter for its code before the
// process-wide handler sees it; answering False drops it there.
Bool Deliver(::Display* display, XErrorEvent*, xError* error) {
    for (const Hooked& hooked : Connections) {
        if (hooked.display == display) {
            hooked.sink(hooked.owner,
                        XErrorReport{error->errorCode, error->resourceID, error->majorCode});
            return False;
        }
    }
    return True;
}

}  // namespace

bool HookErrors(::Display* display, XErrorSink sink, void* owner) {
    for (Hooked& hooked : Connections) {
        if (hooked.display == nullptr) {
            hooked = Hooked{display, sink, owner};
            for (int code = 1; code < 256; ++code) {
                XESetWireToError(display, code, Deliver);
            }
            return true;
        }
    }
    return false;
}

void UnhookErrors(::Display* display) {
    for (Hooked& hooked : Connections) {
        if (hooked.display == display) {
            hooked = Hooked{};
        }
    }
}

}  // namespace platform::sdl
