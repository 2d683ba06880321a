#include "platform/sdl/surface_presenter.h"

#include <cerrno>
#include <cstdio>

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

bool SurfacePresenter::Start(int width, int height) {
    width_ = width;
    height_ = height;
    output_ = nullptr;
    bool ready = false;
    Guarded([&] {
        bool laidOut = false;
        ready = Output(ShownPicture{nullptr, width, height, nullptr, RECT{}}, laidOut) != nullptr;
    });
    // A window too large now is drawn once it is resized smaller.
    return (ready || oversized_) && !gone_;
}

void SurfacePresenter::Show(const ShownPicture& picture, const RECT& changed, bool recoloured) {
    if (gone_) {
        return;
    }
    Guarded([&] {
        bool laidOut = false;
        SDL_Surface* output = Output(picture, laidOut);
        if (output == nullptr || laidOut) {
            return;
        }
        if (recoloured) {
            MapColours(picture.palette, *output);
            DrawAll(picture, output);
            return;
        }
        if (IsEmpty(changed)) {
            return;
        }
        scaler_.Draw(picture.indices, picture.width, colours_, changed,
                     static_cast<std::uint8_t*>(output->pixels), output->pitch);
        const SDL_Rect covered = scaler_.Covered(changed);
        SDL_UpdateWindowSurfaceRects(window_, &covered, 1);
        ++presented_;
    });
}

void SurfacePresenter::Repaint(const ShownPicture& picture) {
    if (gone_) {
        return;
    }
    Guarded([&] {
        bool laidOut = false;
        if (SDL_Surface* output = Output(picture, laidOut); output != nullptr && !laidOut) {
            DrawAll(picture, output);
        }
    });
}

bool SurfacePresenter::Restore() {
    output_ = nullptr;
    if (gone_) {
        return true;
    }
    // The next Show lays the frame buffer out again and draws everything.
    bool ready = false;
    Guarded([&] { ready = SDL_GetWindowSurface(window_) != nullptr; });
    return ready;
}

SDL_Surface* SurfacePresenter::Output(const ShownPicture& picture, bool& laidOut) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    oversized_ = std::int64_t{width} * height > MaxPixels;
    if (oversized_) {
        if (!tooLarge_) {
            std::fprintf(stderr,
                         "%s: the window is %dx%d, larger than the %lld pixels drawn "
                         "without the X server's scaling; it stays undrawn at this size\n",
                         program_invocation_short_name, width, height,
                         static_cast<long long>(MaxPixels));
            tooLarge_ = true;
        }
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
        MapColours(picture.palette, *output);
        DrawAll(picture, output);
        laidOut = true;
    }
    return output;
}

void SurfacePresenter::DrawAll(const ShownPicture& picture, SDL_Surface* output) {
    SDL_FillRect(output, nullptr, black_);
    if (picture.indices != nullptr) {
        scaler_.Draw(picture.indices, picture.width, colours_, picture.written,
                     static_cast<std::uint8_t*>(output->pixels), output->pitch);
    }
    SDL_UpdateWindowSurface(window_);
    ++presented_;
}

void SurfacePresenter::MapColours(const PALETTEENTRY* palette, const SDL_Surface& output) {
    static const PALETTEENTRY black[256] = {};
    const PALETTEENTRY* given = palette != nullptr ? palette : black;
    for (int i = 0; i < 256; ++i) {
        colours_[i] = SDL_MapRGB(output.format, given[i].peRed, given[i].peGreen, given[i].peBlue);
    }
    black_ = SDL_MapRGB(output.format, 0, 0, 0);
}

}  // namespace platform::sdl
