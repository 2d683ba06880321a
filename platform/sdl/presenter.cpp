#include "platform/sdl/presenter.h"

#include "platform/sdl/surface_presenter.h"

namespace platform::sdl {

std::unique_ptr<Presenter> StartPresenter(SDL_Window* window, int width, int height,
                                          bool& windowGone) {
    windowGone = false;
    std::unique_ptr<Presenter> own = std::make_unique<SurfacePresenter>(window);
    if (own->Start(width, height)) {
        return own;
    }
    windowGone = own->WindowGone();
    return nullptr;
}

}  // namespace platform::sdl
