// What glorp can draw in on X11, found before any window is made, so that a
// refusal is one clear line rather than a failed mode.
#pragma once

#include <cstddef>
#include <optional>

namespace platform::sdl::x11 {

// Why the handed-over window (or, without one, the screen's default visual,
// which our own windows take) cannot show the picture: an InputOnly window,
// or a visual without red, green and blue channels of its own (8-bit
// PseudoColor and the grey and static-colour kinds), whose colours would
// come from a colour map shared with the rest of the desktop. Written into
// reason; false when glorp can draw.
//
// Our own windows are then made in the screen's default visual: SDL would
// pick one of its own (a 24-bit one on a 30-bit screen, a DirectColor one on
// a 16-bit screen), whose colours such a screen shows wrongly unless a
// compositor converts them.
bool Refusal(const std::optional<unsigned long>& handedOver, char* reason, std::size_t size);

}  // namespace platform::sdl::x11
