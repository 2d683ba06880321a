// What an X11 desktop's window manager does with full-screen windows of our
// own on monitors other than the focused one (see WindowPlacement).
#pragma once

#include "platform/sdl/desktop.h"

namespace platform::sdl::x11 {

// Asked of the X server that $DISPLAY names, on a connection of its own.
WindowPlacement AskPlacement();

}  // namespace platform::sdl::x11
