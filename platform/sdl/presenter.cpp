#include "platform/sdl/presenter.h"

#include <cstdlib>
#include <cstring>

#include "platform/sdl/desktop.h"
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
                                          int windowWidth, int windowHeight, bool& windowGone) {
    windowGone = false;
    // The desktop's own way first: on Wayland always, on X11 unless told
    // to compare with our scaler.
    if (OnWayland() || ServerMayScale()) {
        std::unique_ptr<Presenter> desktop = DesktopPresenter(window);
        if (desktop != nullptr && desktop->Start(width, height, windowWidth, windowHeight)) {
            return desktop;
        }
    }
    std::unique_ptr<Presenter> own = std::make_unique<SurfacePresenter>(window);
    if (own->Start(width, height, windowWidth, windowHeight)) {
        return own;
    }
    windowGone = own->WindowGone();
    return nullptr;
}

}  // namespace platform::sdl
