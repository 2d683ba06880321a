// The Wayland compositor going away under the program.
#pragma once

#include <SDL.h>

namespace platform::sdl::wayland {

// Whether the window's connection to its compositor has failed. SDL reports
// a failed connection only as a request to quit.
bool ConnectionFailed(SDL_Window* window);

}  // namespace platform::sdl::wayland
