// The display going away under the program: the X server or the Wayland
// compositor ended or crashed. Nothing can be shown any more and no input can
// arrive, so the program ends at once, quietly, as it does when there is no
// display to start with: one line on stderr and exit code 0. Each desktop
// notices the loss its own way (desktop.h).
#pragma once

namespace platform::sdl {

// Says that the display went away and ends the program with exit code 0,
// without touching the display again.
[[noreturn]] void EndForLostDisplay();

}  // namespace platform::sdl
