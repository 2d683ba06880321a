// The keyboard and the pointer held for glorp's windows, as a screen saver
// holds them on X: no other window takes a key or a click meanwhile, and
// our windows stay above every other, panels and new windows included.
#pragma once

#include <SDL.h>

namespace platform::sdl::x11 {

// Grabs the keyboard and the pointer for the window (on SDL's own
// connection, so that SDL reads what they bring), again at each call: while
// another client holds them, a later call takes them.
void HoldInput(SDL_Window* window);
// Whether both grabs are ours.
bool InputHeld();
// Where the pointer is, on the window's screen; false when it is on another.
bool PointerAt(SDL_Window* window, int& x, int& y);
// Lets go of them, for the window is about to be hidden or destroyed (null:
// whichever window holds them).
void ReleaseInput(SDL_Window* window);

// Moves and sizes the window to the rectangle.
void Place(SDL_Window* window, const SDL_Rect& bounds);

// Whether another window came above one of those raised so far, since the
// last call.
bool Covered();

// Puts the window above every other; with activate, also asks the window
// manager to make it the active window, which a window manager keeps above
// its panels when it is full screen.
void Raise(SDL_Window* window, bool activate);

}  // namespace platform::sdl::x11
