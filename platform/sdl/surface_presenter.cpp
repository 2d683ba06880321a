/*
 * Draws through the window's SDL surface. Output fetches the surface, and when it, its size or its
 * format changed, lays the scaler out again and remaps black. Show then draws either everything or
 * only the changed area, and updates just the rectangle that area covers. Work that touches a
 * foreign window runs inside Guarded, which marks the presenter gone if the window vanished; once
 * gone, Show draws nothing.
 */
#include "platform/sdl/surface_presenter.h"


#include "platform/message/one_line.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/geometry.h"

namespace platform::sdl {

SurfacePresenter::SurfacePresenter(SDL_Window* window)
    : window_(window), foreign_((SDL_GetWindowFlags(window) & SDL_WINDOW_FOREIGN) != 0) {}

template <typename Work>
void SurfacePresenter::Guarded(Work work) {
    if (!foreign_) {
        work();
        return;
    }
    ForeignWindowTrap trap(window_);
    work();
    if (trap.WindowGone()) {
        gone_ = true;
    }
}

bool SurfacePresenter::Start(int width, int height, int windowWidth, int windowHeight) {
    width_ = width;
    height_ = height;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    // Forgetting the buffer forces the next Output to lay out again for the new picture size.
    output_ = nullptr;
    bool ready = false;
    Guarded([&] {
        bool laidOut = false;
        ready = Output(laidOut) != nullptr;
    });
    // A window too large now is drawn once it is resized smaller.
    return (ready || oversized_) && !gone_;
}

void SurfacePresenter::Resize(int windowWidth, int windowHeight) {
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
}

std::uint32_t SurfacePresenter::Pixel(const PALETTEENTRY& entry) const {
    return SDL_MapRGB(&format_, entry.peRed, entry.peGreen, entry.peBlue);
}

void SurfacePresenter::Show(const ShownSurface& surface, const ColourTable& colours,
                            const RECT& written, bool whole) {
    if (gone_) {
        return;
    }
    Guarded([&] {
        bool laidOut = false;
        SDL_Surface* output = Output(laidOut);
        if (output == nullptr) {
            return;
        }
        // A new layout means a new or resized buffer, so it is filled and drawn whole, not just
        // the change.
        if (whole || laidOut) {
            DrawAll(surface, colours, written, output);
            return;
        }
        if (IsEmpty(surface.changed)) {
            return;
        }
        scaler_.Draw(surface.pixels, surface.pitch, colours.pixels, surface.changed,
                     static_cast<std::uint8_t*>(output->pixels), output->pitch);
        const SDL_Rect covered = scaler_.Covered(surface.changed);
        SDL_UpdateWindowSurfaceRects(window_, &covered, 1);
        ++presented_;
    });
}

bool SurfacePresenter::Restore() {
    output_ = nullptr;
    // A vanished window has nothing to restore; true lets the caller stop treating it as lost.
    if (gone_) {
        return true;
    }
    // The next Show lays the frame buffer out again and draws everything.
    bool ready = false;
    Guarded([&] { ready = SDL_GetWindowSurface(window_) != nullptr; });
    return ready;
}

// The window's frame buffer, laid out anew when it changed (the caller
// then draws everything); null when there is none.
SDL_Surface* SurfacePresenter::Output(bool& laidOut) {
    // The product is 64-bit because two window sides near 65536 would overflow int. Example: 8192
    // x 8192 passes, while 8193 x 8192 is over.
    oversized_ = std::int64_t{windowWidth_} * windowHeight_ > MaxPixels;
    if (oversized_) {
        if (!tooLarge_) {
            SayLine("the window is %dx%d, larger than the %lld pixels drawn without the X "
                    "server's scaling; it stays undrawn at this size",
                    windowWidth_, windowHeight_, static_cast<long long>(MaxPixels));
            tooLarge_ = true;
        }
        // Forgetting the buffer makes the first size that fits lay out again and draw everything.
        output_ = nullptr;
        return nullptr;
    }
    SDL_Surface* output = SDL_GetWindowSurface(window_);
    if (output == nullptr || !Scaler::Draws(*output->format)) {
        return nullptr;
    }
    if (output != output_ || output->w != outputWidth_ || output->h != outputHeight_) {
        output_ = output;
        outputWidth_ = output->w;
        outputHeight_ = output->h;
        scaler_.Layout(width_, height_, output->w, output->h, output->format->BytesPerPixel);
        // The generation moves only when the pixel format itself changes, not on every resize, so
        // the caller remaps the palette only then. Clearing palette and next leaves the copy no
        // pointers into SDL's object.
        if (output->format->format != format_.format) {
            format_ = *output->format;
            format_.palette = nullptr;
            format_.next = nullptr;
            ++formatGeneration_;
        }
        black_ = SDL_MapRGB(&format_, 0, 0, 0);
        laidOut = true;
    }
    return output;
}

void SurfacePresenter::DrawAll(const ShownSurface& surface, const ColourTable& colours,
                               const RECT& written, SDL_Surface* output) {
    // The whole buffer goes black first and only the written area is drawn over it; with no pixels
    // the window shows just black.
    SDL_FillRect(output, nullptr, black_);
    if (surface.pixels != nullptr) {
        scaler_.Draw(surface.pixels, surface.pitch, colours.pixels, written,
                     static_cast<std::uint8_t*>(output->pixels), output->pitch);
    }
    SDL_UpdateWindowSurface(window_);
    ++presented_;
}

}  // namespace platform::sdl
