/*
 * Draws a palette-indexed picture through an SDL renderer: Start makes the renderer once and a
 * black texture at the picture's size, Show and Repaint convert indices through a 256-entry colour
 * table into the texture, and Present fits the texture, scaled by nearest pixel, into a black
 * window. The stale_ flag, set with each new texture, makes the next Show or Repaint convert the
 * whole written area.
 */
#include "platform/sdl/renderer_presenter.h"

#include <cstring>

#include "platform/sdl/geometry.h"

namespace platform::sdl {

namespace {

// Four bytes a pixel without alpha: black is all zeros, and the texture is
// copied, not blended.
constexpr Uint32 TextureFormat = SDL_PIXELFORMAT_RGB888;

}  // namespace

RendererPresenter::~RendererPresenter() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (format_ != nullptr) {
        SDL_FreeFormat(format_);
    }
}

bool RendererPresenter::Start(int width, int height) {
    // The renderer and pixel format are made only on the first Start; a later Start, for a new
    // mode, only replaces the texture.
    if (renderer_ == nullptr) {
        // Presentation is paced by the program's own clock, not by the
        // renderer's vertical sync.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        format_ = SDL_AllocFormat(TextureFormat);
        if (renderer_ == nullptr || format_ == nullptr) {
            return false;
        }
    }
    width_ = width;
    height_ = height;
    if (!MakeTexture()) {
        return false;
    }
    // Shows the black texture at once, before any picture arrives.
    Present();
    return true;
}

// A texture as large as the picture, black until the picture is written.
bool RendererPresenter::MakeTexture() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    texture_ =
        SDL_CreateTexture(renderer_, TextureFormat, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (texture_ == nullptr) {
        return false;
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) {
        return false;
    }
    // Rows are cleared one by one because the pitch can be wider than width times four bytes.
    for (int y = 0; y < height_; ++y) {
        std::memset(static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch, 0,
                    static_cast<std::size_t>(width_) * 4);
    }
    SDL_UnlockTexture(texture_);
    stale_ = true;
    return true;
}

void RendererPresenter::Show(const ShownPicture& picture, const RECT& changed, bool recoloured) {
    if (texture_ == nullptr) {
        return;
    }
    if (recoloured) {
        MapColours(picture.palette);
    }
    // A new palette or a new texture needs every written pixel converted again, not just the
    // changed part; with neither and nothing changed, the window is not presented again.
    if (recoloured || stale_) {
        Convert(picture, picture.written);
        stale_ = false;
    } else if (!IsEmpty(changed)) {
        Convert(picture, changed);
    } else {
        return;
    }
    Present();
}

void RendererPresenter::Repaint(const ShownPicture& picture) {
    if (texture_ == nullptr) {
        return;
    }
    // Repaint presents even when nothing changed; a stale texture is first filled, with the
    // colours mapped anew from the picture's palette.
    if (stale_) {
        MapColours(picture.palette);
        Convert(picture, picture.written);
        stale_ = false;
    }
    Present();
}

// The renderer dropped its textures: a new one is filled from the picture at
// the next change.
bool RendererPresenter::Restore() {
    return renderer_ != nullptr && MakeTexture();
}

void RendererPresenter::MapColours(const PALETTEENTRY* palette) {
    for (int i = 0; i < 256; ++i) {
        // A null palette maps every index to 0, which is black in this format.
        colours_[i] = palette != nullptr ? SDL_MapRGB(format_, palette[i].peRed, palette[i].peGreen,
                                                      palette[i].peBlue)
                                         : 0;
    }
}

void RendererPresenter::Convert(const ShownPicture& picture, const RECT& area) {
    const RECT inside = Clip(area, picture.width, picture.height);
    if (IsEmpty(inside)) {
        return;
    }
    const SDL_Rect locked{inside.left, inside.top, inside.right - inside.left,
                          inside.bottom - inside.top};
    void* pixels = nullptr;
    int pitch = 0;
    // Only the clipped area is locked, so the returned pixels and pitch start at its top-left
    // corner, while the indices are read with the picture's full width as their stride.
    if (SDL_LockTexture(texture_, &locked, &pixels, &pitch) != 0) {
        return;
    }
    for (int y = 0; y < locked.h; ++y) {
        const std::uint8_t* from =
            picture.indices + static_cast<std::ptrdiff_t>(locked.y + y) * picture.width + locked.x;
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                    static_cast<std::ptrdiff_t>(y) * pitch);
        for (int x = 0; x < locked.w; ++x) {
            to[x] = colours_[from[x]];
        }
    }
    SDL_UnlockTexture(texture_);
}

// The whole window: black, and the picture in its fitted rectangle, at the
// window's size in pixels as it stands now.
void RendererPresenter::Present() {
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0 ||
        outputWidth <= 0 || outputHeight <= 0) {
        return;
    }
    // Fitted against the renderer's output size in pixels, which can differ from the window's
    // size.
    const SDL_Rect fit = FitRect(outputWidth, outputHeight, width_, height_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &fit);
    SDL_RenderPresent(renderer_);
    ++presented_;
}

}  // namespace platform::sdl
