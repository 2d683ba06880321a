// X errors of one connection of our own, delivered to that connection's
// owner and never to the process-wide handler (which SDL and the default
// share, and which would end the process). Kept apart from the files that
// see the Win32 types: Xlib's protocol headers define BOOL their own way.
#pragma once

struct _XDisplay;

namespace platform::sdl {

struct XErrorReport {
    int code = 0;                // the X error code
    unsigned long resource = 0;  // the resource the failed request named
    int request = 0;             // its major opcode
};

using XErrorSink = void (*)(void* owner, const XErrorReport& error);

// Sends every error reported on the connection to sink(owner, ...) until
// Unhook. False when no more connections can be hooked.
bool HookErrors(::_XDisplay* display, XErrorSink sink, void* owner);
void UnhookErrors(::_XDisplay* display);

}  // namespace platform::sdl
