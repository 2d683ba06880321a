// One device's picture on one window: the primary surface's palette indices
// turned into colours with the device's palette and scaled to fit the
// window with the aspect ratio kept, black around it. The screen keeps the
// picture as last shown; the window's presenter (presenter.h) takes it to
// the display.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/backend.h"
#include "platform/sdl/presenter.h"

namespace platform::sdl {

class Screen {
public:
    explicit Screen(int refreshRate);
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window the device shows through; owned windows are destroyed with
    // the screen. Showing starts with SetMode.
    void Attach(SDL_Window* window, bool owned);
    // Gives the window up (it is about to go).
    void Detach();
    // The device's mode: a black screen with room for a width x height
    // picture. False when the window cannot show one.
    bool SetMode(int width, int height);

    void Show(const ShownSurface& surface);
    // Draws the whole picture again, at the window's current size.
    void Repaint();

    // The display dropped what it showed (its renderer was reset).
    void MarkLost() { lost_ = true; }
    // True while lost; the first look takes the frame buffer again, so the
    // surfaces can be restored at the next one.
    bool Lost();

    // Whether the window was found destroyed by its owner; nothing is drawn
    // in it any more.
    bool WindowGone() const { return gone_ || (presenter_ != nullptr && presenter_->WindowGone()); }
    void MarkGone() { gone_ = true; }

    SDL_Window* window() const { return window_; }
    int refreshRate() const { return refreshRate_; }

private:
    bool StartMode(int width, int height);
    ShownPicture Picture() const;
    bool SetPalette(const PALETTEENTRY* entries);
    void CopyIndices(const ShownSurface& surface, const RECT& area);
    void ReportFrames();

    int refreshRate_;
    SDL_Window* window_ = nullptr;
    bool ownsWindow_ = false;
    std::unique_ptr<Presenter> presenter_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> indices_;  // the picture as last shown
    RECT written_{};  // everything written since the mode was set; the rest is black
    bool paletteKnown_ = false;
    PALETTEENTRY palette_[256] = {};
    bool lost_ = false;
    bool gone_ = false;
    std::int64_t firstShown_ = -1;  // when the first picture was shown, for ReportFrames
};

}  // namespace platform::sdl
