#include "platform/sdl/screen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    indices_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    written_ = RECT{};
    if (presenter_ != nullptr && presenter_->Start(width, height)) {
        return true;
    }
    if (presenter_ != nullptr && presenter_->WindowGone()) {
        gone_ = true;
        return false;
    }
    presenter_ = StartPresenter(window_, width, height, gone_);
    return presenter_ != nullptr;
}

ShownPicture Screen::Picture() const {
    return ShownPicture{indices_.data(), width_, height_, palette_, written_};
}

void Screen::Show(const ShownSurface& surface) {
    if (window_ == nullptr || lost_ || WindowGone() || surface.pixels == nullptr) {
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
    const bool recoloured = SetPalette(surface.palette);
    const RECT changed = Clip(surface.changed, width_, height_);
    CopyIndices(surface, changed);
    written_ = Union(written_, changed);
    presenter_->Show(Picture(), changed, recoloured);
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
    std::fprintf(stderr, "%s: %dx%d window: %llu frames presented in %.2f s, %.1f a second\n",
                 program_invocation_short_name, width, height,
                 static_cast<unsigned long long>(frames), seconds,
                 seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
    firstShown_ = -1;
}

void Screen::Repaint() {
    if (window_ == nullptr || lost_ || WindowGone() || presenter_ == nullptr) {
        return;
    }
    presenter_->Repaint(Picture());
}

bool Screen::Lost() {
    if (!lost_) {
        return false;
    }
    lost_ = window_ != nullptr && !WindowGone() && presenter_ != nullptr && !presenter_->Restore();
    return true;
}

bool Screen::SetPalette(const PALETTEENTRY* entries) {
    static const PALETTEENTRY black[256] = {};
    const PALETTEENTRY* given = entries != nullptr ? entries : black;
    if (paletteKnown_ && std::memcmp(given, palette_, sizeof palette_) == 0) {
        return false;
    }
    std::memcpy(palette_, given, sizeof palette_);
    paletteKnown_ = true;
    return true;
}

void Screen::CopyIndices(const ShownSurface& surface, const RECT& area) {
    const std::size_t width = static_cast<std::size_t>(area.right - area.left);
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::memcpy(indices_.data() + static_cast<std::ptrdiff_t>(y) * width_ + area.left,
                    surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch + area.left,
                    width);
    }
}

}  // namespace platform::sdl
