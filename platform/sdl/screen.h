// One device's picture on one window: the primary surface's palette indices
// turned into colours with the device's palette and scaled to fit the
// window with the aspect ratio kept, black around it. The screen keeps what
// every way of presenting needs: the core's surface (read in place, never
// copied), the palette in the presenter's pixels, redone only when the
// palette changed, the window's size as its events tell it, and what was
// written; the window's presenter (presenter.h) draws.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

#include "platform/core/backend.h"
#include "platform/sdl/colour_table.h"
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
    // Draws the whole picture again, at the window's size as it is now (the
    // window was uncovered or changed size).
    void Repaint();

    // The display dropped what it showed (its renderer was reset).
    void MarkLost() { lost_ = true; }
    // Takes back what drawing needs when the display dropped it, as the
    // program restores its surfaces.
    void TryRestore();
    bool Lost() const { return lost_; }

    // Whether the window was found destroyed by its owner; nothing is drawn
    // in it any more.
    bool WindowGone() const { return gone_ || (presenter_ != nullptr && presenter_->WindowGone()); }
    void MarkGone() { gone_ = true; }

    SDL_Window* window() const { return window_; }
    int refreshRate() const { return refreshRate_; }

private:
    bool StartMode(int width, int height);
    void MapColours(const PALETTEENTRY* palette);
    void ReportFrames();

    int refreshRate_;
    SDL_Window* window_ = nullptr;
    bool ownsWindow_ = false;
    std::unique_ptr<Presenter> presenter_;
    int width_ = 0;
    int height_ = 0;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    ShownSurface surface_;  // the core's, as last shown; no pixels once it went
    RECT written_{};  // everything written since the mode was set; the rest is black
    ColourTable colours_;  // the palette in the presenter's pixels
    bool coloursKnown_ = false;
    unsigned coloursFormat_ = 0;  // the presenter's FormatGeneration they were mapped for
    bool lost_ = false;
    bool gone_ = false;
    std::int64_t firstShown_ = -1;  // when the first picture was shown, for ReportFrames
};

}  // namespace platform::sdl
