// The monitors the devices can take: SDL's displays, or the handed-over
// window standing for the one monitor.
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/core/backend.h"

namespace platform::sdl {

struct MonitorEntry {
    MonitorInfo info;
    SDL_Rect bounds{};  // in SDL's desktop coordinates
    int display = 0;    // SDL's index
};

// SDL's displays, the primary one first, as SDL lists them.
std::vector<MonitorEntry> FindMonitors();

// The handed-over window is the one monitor, as large as the window.
MonitorEntry WindowAsMonitor(SDL_Window* window);

}  // namespace platform::sdl
