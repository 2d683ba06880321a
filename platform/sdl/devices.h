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
#include "platform/sdl/desktop.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/screen.h"

namespace platform::sdl {

class Devices {
public:
    static constexpr int NoMonitor = -1;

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

    // The monitors as the desktop shows them now. Each device's window
    // follows its monitor: hidden while the monitor is gone, shown and
    // placed over it again when it comes back or changes its mode. Every
    // monitor that no device shows gets a window of its own that mirrors
    // the primary device's picture. Nothing is done over a handed-over
    // window, which is the one monitor.
    void Follow(const std::vector<LayoutMonitor>& layout);
    // Whether a device took a monitor since the last Follow.
    bool Taken() const { return taken_; }
    // Shows a device's picture on the windows that mirror it.
    void ShowMirrors(int device, const ShownSurface& surface);
    // Holds the input for a shown window of ours and keeps every one of
    // them above other windows.
    void HoldInput();

    // The handed-over window, or else a window of ours; null while none is
    // open.
    SDL_Window* AnyWindow();

    // Runs work on every screen: the open devices' and the mirrors'.
    template <typename Work>
    void ForEachScreen(Work work) {
        for (std::unique_ptr<Screen>& screen : screens_) {
            if (screen != nullptr) {
                work(*screen);
            }
        }
        for (Mirror& mirror : mirrors_) {
            work(*mirror.screen);
        }
    }

private:
    struct WindowRecord {
        HWND handle = nullptr;
        SDL_Window* window = nullptr;
    };

    // A window of our own over a monitor that no device shows.
    struct Mirror {
        LayoutMonitor monitor;
        std::unique_ptr<Screen> screen;
    };

    SDL_Window* ShowWindowFor(HWND handle, const RECT& rect);
    void NameStartMonitors(const std::vector<LayoutMonitor>& layout);
    void FollowDevice(int device, const std::vector<LayoutMonitor>& layout,
                      std::vector<bool>& covered);
    void FollowMirrors(const std::vector<LayoutMonitor>& layout, std::vector<bool>& covered);
    SDL_Window* MakeCoveringWindow(const LayoutMonitor& monitor);
    int MirroredDevice() const;
    bool StartMonitor(const char* name) const;
    SDL_Window* MakeWindow(const RECT& rect);
    SDL_Window* MakeOwnWindow(const MonitorEntry& monitor);
    bool ShowsAnotherDevice(int device, SDL_Window* window) const;

    const std::vector<MonitorEntry>& monitors_;
    SDL_Window* foreign_ = nullptr;
    bool foreignClaimed_ = false;
    std::vector<WindowRecord> windows_;
    std::vector<std::unique_ptr<Screen>> screens_;  // by device; null once closed
    std::vector<int> monitorOf_;                    // by device
    std::vector<bool> hidden_;                      // by device: its monitor is gone
    std::vector<LayoutMonitor> startMonitors_;      // by monitor: as first seen
    std::vector<Mirror> mirrors_;
    bool taken_ = false;   // a device took a monitor since the last Follow
    Uint64 lastKept_ = 0;  // when the input was last taken and our windows raised
};

}  // namespace platform::sdl
