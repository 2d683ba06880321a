// The SDL2 backend: the program's windows and devices on the real monitors,
// or in the window that XScreenSaver hands over.
//
// SDL is started on first need, so that a program that ends before it shows
// anything never opens the display. The work is done by parts, one job
// each: the driver choice (video_driver), the monitors (monitors), the
// devices and windows (devices), each device's picture (screen, through a
// presenter), the input (events), the pace of frames (refresh_clock), and
// what differs between X11 and Wayland, the handed-over window among it
// (desktop); this file hands each call to its part.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/core/backend.h"
#include "platform/message/one_line.h"
#include "platform/sdl/connection_wait.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/devices.h"
#include "platform/sdl/events.h"
#include "platform/sdl/monitors.h"
#include "platform/sdl/refresh_clock.h"
#include "platform/sdl/video_driver.h"

namespace platform::sdl {

namespace {

class SdlBackend final : public Backend {
public:
    // ---- Monitors ----

    int MonitorCount() override { return VideoReady() ? static_cast<int>(monitors_.size()) : 0; }

    MonitorInfo Monitor(int index) override {
        if (!VideoReady() || index < 0 || index >= MonitorCount()) {
            return MonitorInfo{};
        }
        return monitors_[index].info;
    }

    void PrimaryScreenSize(int& width, int& height) override {
        width = 0;
        height = 0;
        if (VideoReady() && !monitors_.empty()) {
            width = monitors_[0].bounds.w;
            height = monitors_[0].bounds.h;
        }
    }

    // ---- Devices ----

    Outcome OpenDevice(int device, int monitor) override {
        return VideoReady() ? devices_.Open(device, monitor) : Outcome::NoSuchMonitor;
    }

    Outcome TakeMonitor(int device, HWND window, ShowIn where) override {
        return devices_.TakeMonitor(device, window, where);
    }

    Outcome ShareMonitor(int device) override { return devices_.ShareMonitor(device); }

    Outcome SetMode(int device, int width, int height) override {
        return devices_.SetMode(device, width, height);
    }

    void Show(int device, const ShownSurface& surface) override {
        if (Screen* screen = devices_.ScreenOf(device)) {
            screen->Show(surface);
            devices_.ShowMirrors(device, surface);
        }
    }

    void WaitForVerticalBlank(int device) override {
        const Screen* screen = devices_.ScreenOf(device);
        const std::int64_t period = RefreshPeriod(screen != nullptr ? screen->refreshRate() : 0);
        const std::int64_t now = MonotonicNow();
        if (refreshOrigin_ < 0) {
            refreshOrigin_ = now;
        }
        WaitAndWatch(NextRefresh(now, refreshOrigin_, period));
    }

    bool SurfacesLost(int device) override {
        const Screen* screen = devices_.ScreenOf(device);
        return screen != nullptr && screen->Lost();
    }

    void RestoreDisplay(int device) override {
        if (Screen* screen = devices_.ScreenOf(device)) {
            screen->TryRestore();
        }
    }

    void CloseDevice(int device) override { devices_.Close(device); }

    // ---- Input ----

    bool PollInput(InputEvent& event) override {
        return video_ == Video::Ready && events_.Poll(event);
    }

    void WaitForInput() override {
        if (!VideoReady()) {
            SayLine("no display, so no input can ever arrive; ending");
            std::exit(0);
        }
        SDL_WaitEvent(nullptr);
    }

    // ---- Windows ----

    bool GrantActivation(HWND) override {
        events_.Activated();
        return true;
    }

    void WindowChanged(HWND window, bool visible, const RECT& rect) override {
        if (!VideoReady()) {
            return;
        }
        if (visible) {
            devices_.ShowWindow(window, rect);
        } else {
            devices_.HideWindow(window);
        }
    }

    void WindowDestroyed(HWND window) override { devices_.WindowDestroyed(window); }

    void SetCursorVisible(bool visible) override {
        cursorVisible_ = visible;
        if (video_ == Video::Ready) {
            SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
        }
    }

    // A box where there is a display, and the same words on stderr, for a
    // full-screen run that may have no visible place for the box. Without a
    // display the reason has been said on stderr already, and the box could
    // only add that no device was found. In a handed-over window there is no
    // box either: XScreenSaver holds the keyboard and the pointer, and may
    // have destroyed the window already, so nobody could ever answer it and
    // glorp would wait for ever; its log gets the words.
    int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) override {
        if (video_ == Video::Unavailable) {
            return IDOK;
        }
        std::fprintf(stderr, "%s: %s\n", caption, text);
        std::fflush(stderr);
        if (devices_.foreign() != nullptr) {
            return IDOK;
        }
        const Uint32 kind =
            (type & MB_ICONERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        SDL_ShowSimpleMessageBox(kind, caption, text, devices_.WindowOf(owner));
        return IDOK;
    }

    DWORD Milliseconds() override { return static_cast<DWORD>(MonotonicNow() / 1'000'000); }

private:
    enum class Video { Untried, Ready, Unavailable };

    bool VideoReady() {
        if (video_ == Video::Untried) {
            video_ = StartDisplay() ? Video::Ready : Video::Unavailable;
        }
        return video_ == Video::Ready;
    }

    bool StartDisplay() {
        std::optional<unsigned long> handedOver;
        if (!StartVideo(handedOver)) {
            return false;
        }
        if (char reason[200]; DesktopRefusal(handedOver, reason, sizeof reason)) {
            return Refuse("%s", reason);
        }
        SDL_ShowCursor(cursorVisible_ ? SDL_ENABLE : SDL_DISABLE);
        if (handedOver) {
            return TakeHandedOver(*handedOver);
        }
        monitors_ = FindMonitors();
        if (monitors_.empty()) {
            return Refuse("the display reports no monitor");
        }
        return true;
    }

    bool TakeHandedOver(unsigned long id) {
        SDL_Window* window = AdoptHandedOver(id);
        if (window == nullptr) {
            return Refuse("cannot draw in window 0x%lx: %s", id, SDL_GetError());
        }
        devices_.HandOver(window);
        monitors_.push_back(WindowAsMonitor(window));
        return true;
    }

    Video video_ = Video::Untried;
    std::vector<MonitorEntry> monitors_;
    Devices devices_{monitors_};
    EventTranslator events_{devices_, monitors_};
    bool cursorVisible_ = false;  // the program's windows have no cursor of their own
    std::int64_t refreshOrigin_ = -1;
};

}  // namespace

}  // namespace platform::sdl

namespace platform {

Backend& ActiveBackend() {
    static sdl::SdlBackend backend;
    return backend;
}

}  // namespace platform
