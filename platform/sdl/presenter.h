// How a device's picture reaches its window. Each window gets the best path
// its display offers, chosen once when the device attaches to it:
//
// - X11Presenter: the picture in colours goes to the X server through shared
//   memory, and the server scales it into the window (X11 with MIT-SHM and
//   RENDER);
// - RendererPresenter: the picture in colours goes to SDL's renderer as a
//   texture, which scales it into the window (Wayland, where SDL gives a
//   window no frame buffer of its own);
// - SurfacePresenter: our own scaler writes every pixel into SDL's frame
//   buffer for the window (any other display, and the fallback).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/api/win32_api.h"

namespace platform::sdl {

// The device's picture as it stands.
struct ShownPicture {
    const std::uint8_t* indices = nullptr;  // palette indices, rows `width` bytes apart
    int width = 0;
    int height = 0;
    const PALETTEENTRY* palette = nullptr;  // 256 entries
    // Everything written since the mode was set; the rest shows black.
    RECT written{};
};

class Presenter {
public:
    virtual ~Presenter() = default;

    // Prepares for a picture of width x height (the device's mode); false
    // when the window cannot show one. Nothing is shown until Show.
    virtual bool Start(int width, int height) = 0;
    // Shows the picture: `changed` is the part written since the last call,
    // `recoloured` says that the palette changed (so every pixel did). A
    // change of the window's size is noticed here and shown whole.
    virtual void Show(const ShownPicture& picture, const RECT& changed, bool recoloured) = 0;
    // Draws the whole picture and the bars again (the window was uncovered
    // or changed size).
    virtual void Repaint(const ShownPicture& picture) = 0;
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
                                          bool& windowGone);

}  // namespace platform::sdl
