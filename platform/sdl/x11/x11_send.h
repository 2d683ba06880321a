// Sending without reading: XFlush also reads whatever the server sent, and
// the presenter reads its connection only when it needs an image back.
#pragma once

struct _XDisplay;

namespace platform::sdl::x11 {

// Writes the requests Xlib holds for the connection, and reads nothing.
void SendRequests(::_XDisplay* display);

}  // namespace platform::sdl::x11
