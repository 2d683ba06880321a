#include "platform/sdl/x11/x11_errors.h"

#include <X11/Xlib.h>

namespace platform::sdl::x11 {

namespace {

struct Catch {
    bool held = false;
    ::Display* display = nullptr;  // null: any connection
    XErrorSink sink = nullptr;
    void* owner = nullptr;
};

// A few at a time, on the one thread that talks to X; no allocation.
constexpr int MaxCatches = 32;
Catch Catches[MaxCatches];
// The handler that was in place when ours first went in: errors nobody
// catches go there, as they would have without us.
XErrorHandler Uncaught = nullptr;

int Dispatch(::Display* display, XErrorEvent* error) {
    for (int i = MaxCatches - 1; i >= 0; --i) {
        const Catch& watching = Catches[i];
        if (watching.held && (watching.display == nullptr || watching.display == display)) {
            if (watching.sink != nullptr) {
                watching.sink(watching.owner, XErrorReport{error->error_code, error->resourceid,
                                                           error->request_code});
            }
            return 0;
        }
    }
    return Uncaught != nullptr ? Uncaught(display, error) : 0;
}

// SDL installs a handler of its own when its video starts (and puts the
// previous one back when it stops); ours goes back in front whenever a catch
// begins. The first handler we displaced stays the one for uncaught errors,
// so that the chain never leads back to us.
void Install() {
    const XErrorHandler previous = XSetErrorHandler(Dispatch);
    if (Uncaught == nullptr && previous != Dispatch) {
        Uncaught = previous;
    }
}

}  // namespace

bool CatchErrors(::Display* display, XErrorSink sink, void* owner) {
    Install();
    // The held catches close up in the order they began, and the new one
    // goes after them: the latest catch is the one found first.
    int held = 0;
    for (const Catch& watching : Catches) {
        if (watching.held) {
            Catches[held++] = watching;
        }
    }
    for (int i = held; i < MaxCatches; ++i) {
        Catches[i] = Catch{};
    }
    if (held == MaxCatches) {
        return false;
    }
    Catches[held] = Catch{true, display, sink, owner};
    return true;
}

void ReleaseErrors(::Display* display, void* owner) {
    for (Catch& watching : Catches) {
        if (watching.held && watching.display == display && watching.owner == owner) {
            watching = Catch{};
        }
    }
}

IgnoredErrors::IgnoredErrors(::Display* display) : display_(display) {
    XSync(display_, False);
    CatchErrors(display_, nullptr, this);
}

IgnoredErrors::~IgnoredErrors() {
    XSync(display_, False);
    ReleaseErrors(display_, this);
}

}  // namespace platform::sdl::x11
