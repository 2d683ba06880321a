// The display going away under the program: the X server or the Wayland
// compositor ended or crashed. Nothing can be shown any more and no input can
// arrive, so the program ends at once, quietly, as it does when there is no
// display to start with: one line on stderr and exit code 0.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Once SDL's video runs: on X11 a lost connection ends the program here
// instead of in Xlib's default handler (its message, exit code 1).
void EndWhenDisplayGoes();

// Whether the window's connection to its display has failed. SDL reports a
// failed Wayland connection only as a request to quit.
bool DisplayConnectionFailed(SDL_Window* window);

// Says that the display went away and ends the program with exit code 0,
// without touching the display again.
[[noreturn]] void EndForLostDisplay();

}  // namespace platform::sdl
