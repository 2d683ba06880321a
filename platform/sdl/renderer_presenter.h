// The picture of one window through an SDL renderer: the palette indices
// are turned into colours in a streaming texture as large as the picture,
// and the renderer scales it by nearest sampling into the fitted rectangle,
// black around it. SDL's Wayland driver gives a window no frame buffer of
// its own, so this is how pictures reach Wayland windows; the display does
// the scaling, and only the rows that changed are converted and uploaded.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/sdl/presenter.h"

namespace platform::sdl {

class RendererPresenter final : public Presenter {
public:
    explicit RendererPresenter(SDL_Window* window) : window_(window) {}
    ~RendererPresenter() override;
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    bool Start(int width, int height) override;
    void Show(const ShownPicture& picture, const RECT& changed, bool recoloured) override;
    void Repaint(const ShownPicture& picture) override;
    bool Restore() override;
    std::uint64_t FramesPresented() const override { return presented_; }

private:
    bool MakeTexture();
    void MapColours(const PALETTEENTRY* palette);
    // Converts an area of the picture into the texture.
    void Convert(const ShownPicture& picture, const RECT& area);
    void Present();

    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_PixelFormat* format_ = nullptr;  // the texture's
    int width_ = 0;
    int height_ = 0;
    std::uint32_t colours_[256] = {};  // the palette in the texture's format
    bool stale_ = true;                // the texture does not hold the picture yet
    std::uint64_t presented_ = 0;
};

}  // namespace platform::sdl
