// The window another program hands over to draw in, as XScreenSaver does
// through $XSCREENSAVER_WINDOW. Taking it is the desktop's part (desktop.h).
#pragma once

#include <optional>

namespace platform::sdl {

// An X window id written in decimal or as 0x followed by hexadecimal digits;
// nothing for any other text, and for 0.
std::optional<unsigned long> ParseWindowId(const char* text);

}  // namespace platform::sdl
