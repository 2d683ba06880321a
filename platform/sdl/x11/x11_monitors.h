// The monitors of an X server as RandR reports them now, followed on a
// connection of our own: SDL takes neither a mode change nor an output
// switched off or on again into its list of displays.
#pragma once

#include <vector>

#include "platform/sdl/desktop.h"

namespace platform::sdl::x11 {

// Fills monitors when the layout changed since the last call (the first
// call always does); false otherwise, without waiting for the server.
bool MonitorsChanged(std::vector<LayoutMonitor>& monitors);

}  // namespace platform::sdl::x11
