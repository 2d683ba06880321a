// The handed-over window on X: making sure it exists, giving it to SDL, and
// following it until its owner destroys it.
#pragma once

#include <SDL.h>

struct SDL_SysWMmsg;
struct SDL_SysWMinfo;

namespace platform::sdl::x11 {

// Whether SDL's window is on X, its X side in info.
bool X11Window(SDL_Window* window, SDL_SysWMinfo& info);

// Whether the window exists on the X server that $DISPLAY names.
bool WindowExists(unsigned long id);

// SDL's window for it, its changes and its destruction followed; null, with
// SDL's error set, when SDL cannot take it or its owner destroyed it
// meanwhile.
SDL_Window* AdoptForeignWindow(unsigned long id);

// Whether the message says that SDL's window on X was destroyed.
bool SaysDestroyed(const SDL_SysWMmsg& message, SDL_Window* window);

}  // namespace platform::sdl::x11
