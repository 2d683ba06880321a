// How a device's picture reaches its window. Each window gets the best path
// its display offers, chosen once when the device attaches to it:
//
// - x11::X11Presenter: the picture in colours goes to the X server through
//   shared memory, and the server scales it into the window (X11 with
//   MIT-SHM and RENDER);
// - wayland::ShmPresenter: our own scaler draws the picture at the output's
//   size into shared-memory buffers attached to the window's surface
//   (Wayland);
// - SurfacePresenter: our own scaler writes every pixel into SDL's frame
//   buffer for the window (any other display, and the fallback: every
//   Wayland compositor offers shared memory, so SDL's renderer is never
//   needed there).
//
// The screen (screen.h) keeps what they share: the colour table, the
// window's size and what was written; a presenter only draws.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/api/win32_api.h"
#include "platform/sdl/colour_table.h"

namespace platform {
// The core's primary surface as shown (core/backend.h, which X11's macros
// must not follow).
struct ShownSurface;
}  // namespace platform

namespace platform::sdl {

class Presenter {
public:
    virtual ~Presenter() = default;

    // Prepares for a picture of width x height (the device's mode) in a
    // window of windowWidth x windowHeight; false when the window cannot
    // show one. Nothing is shown until Show.
    virtual bool Start(int width, int height, int windowWidth, int windowHeight) = 0;
    // The window is now windowWidth x windowHeight; the next Show draws
    // everything.
    virtual void Resize(int windowWidth, int windowHeight) = 0;
    // The pixel that shows a palette entry in this presenter's format. The
    // screen maps the palette with it into the colour table it gives Show.
    virtual std::uint32_t Pixel(const PALETTEENTRY& entry) const = 0;
    // Moves on when Pixel's answers change (a frame buffer of another
    // format), so that the screen maps the palette again.
    virtual unsigned FormatGeneration() const { return 0; }
    // Shows the surface, read in place, in the colours: only its `changed`
    // part is new, unless `whole` asks for everything (the palette changed,
    // or the window needs drawing again). `written` is everything written
    // since the mode was set; the rest shows black.
    virtual void Show(const ShownSurface& surface, const ColourTable& colours,
                      const RECT& written, bool whole) = 0;
    // The display dropped what it showed; takes back what drawing needs.
    // False while it cannot.
    virtual bool Restore() { return true; }
    // Whether drawing found the window destroyed by its owner.
    virtual bool WindowGone() { return false; }
    // How many pictures the display has taken so far.
    virtual std::uint64_t FramesPresented() const = 0;
};

// The first path of those above that starts in the window for a picture of
// width x height; null when none does, with windowGone set when that is
// because the window was destroyed. GLORP_X11_PRESENT=scaler (read once)
// keeps X11 windows on our own scaler, to compare the two.
std::unique_ptr<Presenter> StartPresenter(SDL_Window* window, int width, int height,
                                          int windowWidth, int windowHeight, bool& windowGone);

}  // namespace platform::sdl
