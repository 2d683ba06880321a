// The picture of one window on Wayland, from shared-memory buffers of our
// own: our scaler draws the picture at the output's size in pixels (its
// buffer scale honoured) into a buffer, black around the fitted rectangle,
// and the buffer is attached to the surface SDL made for the window. The
// compositor only copies or shows it: no renderer, no GL, and every edge
// falls where our nearest sampling puts it.
//
// Three buffers take turns, each drawn again only where the picture changed
// since it was last drawn; one the compositor still holds is not touched.
// Their release events come on an event queue of our own, which SDL's event
// pump fills when it reads the connection: a frame reads nothing itself.
#pragma once

#include <SDL.h>

#include <memory>

#include "platform/core/backend.h"
#include "platform/sdl/presenter.h"

namespace platform::sdl::wayland {

class ShmPresenter final : public Presenter {
public:
    // Null when the window is not on Wayland or the compositor offers no
    // shared memory; the caller then takes another path.
    static std::unique_ptr<Presenter> Open(SDL_Window* window);
    ~ShmPresenter() override;
    ShmPresenter(const ShmPresenter&) = delete;
    ShmPresenter& operator=(const ShmPresenter&) = delete;

    bool Start(int width, int height, int windowWidth, int windowHeight) override;
    void Resize(int windowWidth, int windowHeight) override;
    std::uint32_t Pixel(const PALETTEENTRY& entry) const override;
    void Show(const ShownSurface& surface, const ColourTable& colours, const RECT& written,
              bool whole) override;
    std::uint64_t FramesPresented() const override;

    struct State;  // the Wayland side, kept out of this header

private:
    explicit ShmPresenter(std::unique_ptr<State> state);

    std::unique_ptr<State> w_;
};

}  // namespace platform::sdl::wayland
