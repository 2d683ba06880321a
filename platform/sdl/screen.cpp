#include "platform/sdl/screen.h"

#include <cstdlib>

#include "platform/message/one_line.h"
#include "platform/sdl/geometry.h"
#include "platform/sdl/refresh_clock.h"

namespace platform::sdl {

Screen::Screen(int refreshRate) : refreshRate_(refreshRate) {}

Screen::~Screen() {
    Detach();
}

void Screen::Attach(SDL_Window* window, bool owned) {
    Detach();
    window_ = window;
    ownsWindow_ = owned;
}

void Screen::Detach() {
    ReportFrames();
    presenter_.reset();
    if (ownsWindow_ && window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    ownsWindow_ = false;
    gone_ = false;
}

bool Screen::SetMode(int width, int height) {
    if (window_ == nullptr || WindowGone() || width <= 0 || height <= 0) {
        return false;
    }
    return StartMode(width, height);
}

bool Screen::StartMode(int width, int height) {
    // A new mode starts from a black screen: nothing has been written yet.
    width_ = width;
    height_ = height;
    written_ = RECT{};
    coloursKnown_ = false;
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
    if (presenter_ != nullptr &&
        presenter_->Start(width, height, windowWidth_, windowHeight_)) {
        return true;
    }
    if (presenter_ != nullptr && presenter_->WindowGone()) {
        gone_ = true;
        return false;
    }
    presenter_ = StartPresenter(window_, width, height, windowWidth_, windowHeight_, gone_);
    return presenter_ != nullptr;
}

void Screen::Show(const ShownSurface& surface) {
    if (surface.pixels == nullptr) {
        // The surface went; what it showed stays on the display, and a
        // repaint shows black.
        surface_ = ShownSurface{};
        written_ = RECT{};
        return;
    }
    if (window_ == nullptr || lost_ || WindowGone()) {
        return;
    }
    if (surface.width != width_ || surface.height != height_ || presenter_ == nullptr) {
        // A primary surface made without a mode has the desktop's size.
        if (surface.width <= 0 || surface.height <= 0 ||
            !StartMode(surface.width, surface.height)) {
            return;
        }
    }
    if (firstShown_ < 0) {
        firstShown_ = MonotonicNow();
    }
    const bool recoloured = surface.paletteChanged || !coloursKnown_ ||
                            coloursFormat_ != presenter_->FormatGeneration();
    if (recoloured) {
        MapColours(surface.palette);
    }
    surface_ = surface;
    surface_.palette = nullptr;  // valid during this call only
    surface_.changed = Clip(surface.changed, width_, height_);
    written_ = Union(written_, surface_.changed);
    presenter_->Show(surface_, colours_, written_, recoloured);
}

// GLORP_PRESENT_STATS (read once) says on stderr, as each window goes, how
// many frames the display took from it and how fast: for benchmarks.
void Screen::ReportFrames() {
    static const bool wanted = std::getenv("GLORP_PRESENT_STATS") != nullptr;
    if (!wanted || presenter_ == nullptr || firstShown_ < 0) {
        return;
    }
    const double seconds = static_cast<double>(MonotonicNow() - firstShown_) / 1e9;
    const std::uint64_t frames = presenter_->FramesPresented();
    int width = 0;
    int height = 0;
    SDL_GetWindowSizeInPixels(window_, &width, &height);
    SayLine("%dx%d window: %llu frames presented in %.2f s, %.1f a second", width, height,
            static_cast<unsigned long long>(frames), seconds,
            seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
    firstShown_ = -1;
}

void Screen::Repaint() {
    if (window_ == nullptr || lost_ || WindowGone() || presenter_ == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width != windowWidth_ || height != windowHeight_) {
        windowWidth_ = width;
        windowHeight_ = height;
        presenter_->Resize(width, height);
    }
    ShownSurface whole = surface_;
    whole.changed = RECT{};
    presenter_->Show(whole, colours_, written_, true);
}

void Screen::TryRestore() {
    if (lost_) {
        lost_ = window_ != nullptr && !WindowGone() && presenter_ != nullptr &&
                !presenter_->Restore();
    }
}

// Once for every palette: the presenter says what pixel each entry is.
void Screen::MapColours(const PALETTEENTRY* palette) {
    for (int i = 0; i < 256; ++i) {
        colours_.Set(i, presenter_->Pixel(palette != nullptr ? palette[i] : PALETTEENTRY{}));
    }
    coloursKnown_ = true;
    coloursFormat_ = presenter_->FormatGeneration();
}

}  // namespace platform::sdl
