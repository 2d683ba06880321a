// SDL's connection read only when there is something to read: SDL's pump
// asks Xlib for events, which reads the socket every time, finding nothing
// in nearly every frame.
#pragma once

#include <SDL.h>

namespace platform::sdl::x11 {

// Pumps SDL's events when the wait between frames saw data on the window's
// connection, when Xlib already holds events, or a tenth of a second after
// the last pump; any window of SDL's will do. Without an X11 window, pumps.
void PumpEvents(SDL_Window* window);

}  // namespace platform::sdl::x11
