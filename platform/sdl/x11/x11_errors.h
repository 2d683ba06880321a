// The one way glorp catches X errors. Xlib reports every error to one
// process-wide handler, which SDL and Xlib's default share and which ends
// the process; our handler sits in front of them and hands an error on a
// connection we are watching to whoever watches it. Errors on any other
// connection go where they went before. Kept apart from the files that see
// the Win32 types: Xlib's protocol headers define BOOL their own way.
#pragma once

struct _XDisplay;

namespace platform::sdl::x11 {

struct XErrorReport {
    int code = 0;                // the X error code
    unsigned long resource = 0;  // the resource the failed request named
    int request = 0;             // its major opcode
};

using XErrorSink = void (*)(void* owner, const XErrorReport& error);

// Sends every error reported on the connection (on any connection, for a
// null display) to sink(owner, ...) until Release; the latest catch of a
// connection takes its errors. Errors arrive as the connection reads the
// server's answers. False when too many catches are held (a few are: one per
// presented window and one per probe).
bool CatchErrors(::_XDisplay* display, XErrorSink sink, void* owner);
void ReleaseErrors(::_XDisplay* display, void* owner);

// Errors on one connection dropped while it lives: for asking the server
// about windows that may be gone. Waits for every answer before it ends.
class IgnoredErrors {
public:
    explicit IgnoredErrors(::_XDisplay* display);
    ~IgnoredErrors();
    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;

private:
    ::_XDisplay* display_;
};

}  // namespace platform::sdl::x11
