// Which of SDL's video drivers shows the program, and starting it.
#pragma once

#include <optional>

namespace platform::sdl {

// Starts SDL's video on the display the environment names: the X server of
// the window $XSCREENSAVER_WINDOW hands over (its id comes back in
// handedOver), or else the display of $DISPLAY or $WAYLAND_DISPLAY. False,
// with the reason said on stderr, when there is no display to show on.
bool StartVideo(std::optional<unsigned long>& handedOver);

// Whether SDL shows the program through its Wayland driver, or its X11 one.
bool OnWayland();
bool OnX11();

// Says in one line on stderr, after the program's name, why the display
// cannot be used, and stops SDL's video. Returns false, for the caller to
// pass on.
[[gnu::format(printf, 1, 2)]] bool Refuse(const char* format, ...);

}  // namespace platform::sdl
