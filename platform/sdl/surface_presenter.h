// The picture of one window through SDL's frame buffer for it: our own
// scaler converts the palette indices to the frame buffer's colours and
// scales them in one pass, and only what changed is handed to the display.
// It serves every display SDL gives a frame buffer on, and X11 servers
// without MIT-SHM or RENDER.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/core/backend.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/scaler.h"

namespace platform::sdl {

class SurfacePresenter final : public Presenter {
public:
    explicit SurfacePresenter(SDL_Window* window);

    bool Start(int width, int height, int windowWidth, int windowHeight) override;
    void Resize(int windowWidth, int windowHeight) override;
    std::uint32_t Pixel(const PALETTEENTRY& entry) const override;
    unsigned FormatGeneration() const override { return formatGeneration_; }
    void Show(const ShownSurface& surface, const ColourTable& colours, const RECT& written,
              bool whole) override;
    bool Restore() override;
    bool WindowGone() override { return gone_; }
    std::uint64_t FramesPresented() const override { return presented_; }

    // The largest frame buffer taken, in pixels: a window larger than this
    // (8192 x 8192, 256 MB at four bytes a pixel; two 8K monitors fit) is
    // left undrawn.
    static constexpr std::int64_t MaxPixels = std::int64_t{8192} * 8192;

private:
    // Runs work that talks to the display. In a window of another program
    // the X errors it causes are collected, since the window may vanish at
    // any moment; our own windows need no such wait.
    template <typename Work>
    void Guarded(Work work);
    // The window's frame buffer, laid out anew (and everything drawn) when
    // it changed; null when there is none.
    SDL_Surface* Output(bool& laidOut);
    void DrawAll(const ShownSurface& surface, const ColourTable& colours, const RECT& written,
                 SDL_Surface* output);

    SDL_Window* window_;
    bool foreign_;
    int width_ = 0;
    int height_ = 0;
    SDL_Surface* output_ = nullptr;  // the frame buffer last laid out for
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    bool oversized_ = false;           // the window is larger than MaxPixels
    bool tooLarge_ = false;            // said once on stderr
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    SDL_PixelFormat format_{};  // the frame buffer's, copied when laid out
    unsigned formatGeneration_ = 0;
    std::uint32_t black_ = 0;
    Scaler scaler_;
    bool gone_ = false;
    std::uint64_t presented_ = 0;
};

}  // namespace platform::sdl
