// The picture of one window on X11, scaled by the X server: every frame
// uploads only the changed part of the picture, already in the window's
// colours, through shared memory into a pixmap, and one RENDER composite
// with a scale transform and the nearest filter puts it into the fitted
// rectangle. The black bars are drawn only when the window changes size or
// is uncovered.
//
// Nothing waits for the server during a frame: frames take turns with three
// images in the shared memory, the uploads' completions are read every few
// frames, and a frame that finds the server still reading every image is
// left out (its changes go with the next one). X errors on this presenter's
// own connection are collected as they arrive instead of being synchronised
// for.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/core/backend.h"
#include "platform/sdl/presenter.h"

namespace platform::sdl::x11 {

class X11Presenter final : public Presenter {
public:
    // Null when the window is not on X11, the server lacks MIT-SHM or RENDER,
    // or the window's visual has no colour format RENDER can scale in; the
    // caller then takes another path.
    static std::unique_ptr<Presenter> Open(SDL_Window* window);
    ~X11Presenter() override;
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    bool Start(int width, int height, int windowWidth, int windowHeight) override;
    void Resize(int windowWidth, int windowHeight) override;
    std::uint32_t Pixel(const PALETTEENTRY& entry) const override;
    void Show(const ShownSurface& surface, const ColourTable& colours, const RECT& written,
              bool whole) override;
    bool WindowGone() override;
    std::uint64_t FramesPresented() const override;

    struct State;  // the X side, kept out of this header with Xlib's macros

private:
    explicit X11Presenter(std::unique_ptr<State> state);
    void DrawAll(const ShownSurface& surface, const ColourTable& colours, const RECT& written);
    // Converts an area of the surface into one of the images, widened to
    // whole conversion steps.
    void Convert(const ShownSurface& surface, const ColourTable& colours, int into,
                 const RECT& area);

    std::unique_ptr<State> x_;
};

}  // namespace platform::sdl::x11
