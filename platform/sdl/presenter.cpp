#include "platform/sdl/presenter.h"

#include <cstdlib>
#include <cstring>

#include "platform/sdl/desktop.h"
#include "platform/sdl/renderer_presenter.h"
#include "platform/sdl/surface_presenter.h"
#include "platform/sdl/video_driver.h"

namespace platform::sdl {

namespace {

// Read once: GLORP_X11_PRESENT=scaler keeps X11 windows on our own scaler,
// to compare the two paths in tests and benchmarks.
bool ServerMayScale() {
    static const bool allowed = [] {
        const char* choice = std::getenv("GLORP_X11_PRESENT");
        return choice == nullptr || std::strcmp(choice, "scaler") != 0;
    }();
    return allowed;
}

}  // namespace

std::unique_ptr<Presenter> StartPresenter(SDL_Window* window, int width, int height,
                                          bool& windowGone) {
    windowGone = false;
    if (OnWayland()) {
        std::unique_ptr<Presenter> own = DesktopPresenter(window);
        if (own != nullptr && own->Start(width, height)) {
            return own;
        }
        std::unique_ptr<Presenter> renderer = std::make_unique<RendererPresenter>(window);
        return renderer->Start(width, height) ? std::move(renderer) : nullptr;
    }
    if (ServerMayScale()) {
        std::unique_ptr<Presenter> server = DesktopPresenter(window);
        if (server != nullptr && server->Start(width, height)) {
            return server;
        }
    }
    std::unique_ptr<Presenter> own = std::make_unique<SurfacePresenter>(window);
    if (own->Start(width, height)) {
        return own;
    }
    windowGone = own->WindowGone();
    return nullptr;
}

}  // namespace platform::sdl
