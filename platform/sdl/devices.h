// The devices and the program's windows: which SDL window shows which
// device's screen, on which monitor.
//
// Each device shows its picture full screen on its own monitor without
// changing the monitor's resolution: through the program's window, or
// through a window made for it. The program's first shown window is the
// handed-over window when there is one.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/core/backend.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/screen.h"

namespace platform::sdl {

class Devices {
public:
    // The monitors are found later, before the first device opens.
    explicit Devices(const std::vector<MonitorEntry>& monitors) : monitors_(monitors) {}

    void HandOver(SDL_Window* window) { foreign_ = window; }
    SDL_Window* foreign() const { return foreign_; }

    Outcome Open(int device, int monitor);
    Outcome TakeMonitor(int device, HWND window, ShowIn where);
    Outcome ShareMonitor(int device);
    Outcome SetMode(int device, int width, int height);
    void Close(int device);
    // Null for a device that is not open.
    Screen* ScreenOf(int device);

    // The program's windows as it shows, hides and destroys them.
    void ShowWindow(HWND handle, const RECT& rect);
    void HideWindow(HWND handle);
    void WindowDestroyed(HWND handle);
    SDL_Window* WindowOf(HWND handle) const;

    // Runs work on every open device's screen.
    template <typename Work>
    void ForEachScreen(Work work) {
        for (std::unique_ptr<Screen>& screen : screens_) {
            if (screen != nullptr) {
                work(*screen);
            }
        }
    }

private:
    struct WindowRecord {
        HWND handle = nullptr;
        SDL_Window* window = nullptr;
    };

    SDL_Window* ShowWindowFor(HWND handle, const RECT& rect);
    SDL_Window* MakeWindow(const RECT& rect);
    SDL_Window* MakeOwnWindow(const MonitorEntry& monitor);
    bool ShowsAnotherDevice(int device, SDL_Window* window) const;

    const std::vector<MonitorEntry>& monitors_;
    SDL_Window* foreign_ = nullptr;
    bool foreignClaimed_ = false;
    std::vector<WindowRecord> windows_;
    std::vector<std::unique_ptr<Screen>> screens_;  // by device; null once closed
    std::vector<int> monitorOf_;                    // by device
};

}  // namespace platform::sdl
