// The X server going away under the program.
#pragma once

namespace platform::sdl::x11 {

// A lost connection to the X server ends the program through
// EndForLostDisplay instead of in Xlib's default handler (its message, exit
// code 1).
void EndWhenConnectionLost();

}  // namespace platform::sdl::x11
