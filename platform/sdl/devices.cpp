#include "platform/sdl/devices.h"


#include "platform/message/one_line.h"
#include "platform/sdl/video_driver.h"
#include "platform/sdl/desktop.h"

namespace platform::sdl {

namespace {

const char* Title() {
    return ProgramName();
}

}  // namespace

Outcome Devices::Open(int device, int monitor) {
    if (device < 0 || monitor < 0 || monitor >= static_cast<int>(monitors_.size())) {
        return Outcome::NoSuchMonitor;
    }
    if (static_cast<std::size_t>(device) >= screens_.size()) {
        screens_.resize(device + 1);
        monitorOf_.resize(device + 1, NoMonitor);
        hidden_.resize(device + 1, false);
    }
    screens_[device] = std::make_unique<Screen>(monitors_[monitor].info.refresh);
    monitorOf_[device] = monitor;
    return Outcome::Done;
}

Outcome Devices::TakeMonitor(int device, HWND window, ShowIn where) {
    Screen* screen = ScreenOf(device);
    if (screen == nullptr) {
        return Outcome::NoDevice;
    }
    const MonitorEntry& monitor = monitors_[monitorOf_[device]];
    if (where == ShowIn::OwnWindow && foreign_ == nullptr) {
        SDL_Window* own = MakeOwnWindow(monitor);
        if (own == nullptr) {
            return Outcome::Failed;
        }
        screen->Attach(own, true);
        taken_ = true;
        return Outcome::Done;
    }
    SDL_Window* shown = WindowOf(window);
    if (shown == nullptr) {
        shown = ShowWindowFor(window, RECT{0, 0, monitor.bounds.w, monitor.bounds.h});
    }
    if (shown == nullptr) {
        return Outcome::Failed;
    }
    if (ShowsAnotherDevice(device, shown)) {
        return Outcome::WindowTaken;
    }
    if (shown != foreign_) {
        SDL_SetWindowPosition(shown, monitor.bounds.x, monitor.bounds.y);
        SDL_SetWindowFullscreen(shown, SDL_WINDOW_FULLSCREEN_DESKTOP);
        // On Wayland raising is a request to activate the window, which the
        // compositor answers later, perhaps after the window is gone (sway
        // 1.7 then crashes). A new full-screen window gets the focus there
        // anyway.
        if (!OnWayland()) {
            SDL_RaiseWindow(shown);
        }
    }
    screen->Attach(shown, false);
    taken_ = true;
    return Outcome::Done;
}

// A device's own window, on its monitor before it is shown, which full
// screen then fills. Where the window manager would move it to the monitor it
// focuses, the window is one it does not manage, as large as the monitor; the
// program's window keeps the keyboard.
SDL_Window* Devices::MakeOwnWindow(const MonitorEntry& monitor) {
    const SDL_Rect& bounds = monitor.bounds;
    if (PlacementOnThisDesktop() != WindowPlacement::Ourselves) {
        const int place = SDL_WINDOWPOS_CENTERED_DISPLAY(monitor.display);
        return SDL_CreateWindow(Title(), place, place, bounds.w, bounds.h,
                                SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    }
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
    SDL_Window* own =
        SDL_CreateWindow(Title(), bounds.x, bounds.y, bounds.w, bounds.h, SDL_WINDOW_BORDERLESS);
    SDL_ResetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT);
    return own;
}

// One window shows one device.
bool Devices::ShowsAnotherDevice(int device, SDL_Window* window) const {
    for (std::size_t other = 0; other < screens_.size(); ++other) {
        if (static_cast<int>(other) != device && screens_[other] != nullptr &&
            screens_[other]->window() == window) {
            return true;
        }
    }
    return false;
}

Outcome Devices::ShareMonitor(int device) {
    Screen* screen = ScreenOf(device);
    if (screen == nullptr) {
        return Outcome::NoDevice;
    }
    screen->Detach();
    return Outcome::Done;
}

Outcome Devices::SetMode(int device, int width, int height) {
    Screen* screen = ScreenOf(device);
    if (screen == nullptr || screen->window() == nullptr) {
        return Outcome::NotHeld;
    }
    return screen->SetMode(width, height) ? Outcome::Done : Outcome::Failed;
}

void Devices::Close(int device) {
    if (ScreenOf(device) != nullptr) {
        screens_[device].reset();
        monitorOf_[device] = NoMonitor;
    }
}

Screen* Devices::ScreenOf(int device) {
    if (device < 0 || static_cast<std::size_t>(device) >= screens_.size()) {
        return nullptr;
    }
    return screens_[device].get();
}

void Devices::ShowWindow(HWND handle, const RECT& rect) {
    ShowWindowFor(handle, rect);
}

void Devices::HideWindow(HWND handle) {
    SDL_Window* shown = WindowOf(handle);
    if (shown != nullptr && shown != foreign_) {
        SDL_HideWindow(shown);
    }
}

void Devices::WindowDestroyed(HWND handle) {
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (windows_[i].handle != handle) {
            continue;
        }
        SDL_Window* gone = windows_[i].window;
        ForEachScreen([gone](Screen& screen) {
            if (screen.window() == gone) {
                screen.Detach();
            }
        });
        if (gone == foreign_) {
            foreignClaimed_ = false;
        } else {
            SDL_DestroyWindow(gone);
        }
        windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

SDL_Window* Devices::WindowOf(HWND handle) const {
    for (const WindowRecord& record : windows_) {
        if (record.handle == handle) {
            return record.window;
        }
    }
    return nullptr;
}

SDL_Window* Devices::AnyWindow() {
    if (foreign_ != nullptr) {
        return foreign_;
    }
    for (const WindowRecord& record : windows_) {
        if (record.window != nullptr) {
            return record.window;
        }
    }
    return nullptr;
}

// The SDL window of one of the program's windows, made when first shown:
// the handed-over window for the first one, a borderless window at the
// program's rectangle otherwise.
SDL_Window* Devices::ShowWindowFor(HWND handle, const RECT& rect) {
    if (SDL_Window* known = WindowOf(handle)) {
        if (known != foreign_) {
            SDL_ShowWindow(known);
        }
        return known;
    }
    SDL_Window* window = nullptr;
    if (foreign_ != nullptr && !foreignClaimed_) {
        window = foreign_;
        foreignClaimed_ = true;
    } else {
        window = MakeWindow(rect);
    }
    if (window != nullptr) {
        windows_.push_back(WindowRecord{handle, window});
    }
    return window;
}

// The program's rectangles are relative to the primary monitor.
SDL_Window* Devices::MakeWindow(const RECT& rect) {
    const SDL_Rect& primary = monitors_[0].bounds;
    const int width = rect.right > rect.left ? rect.right - rect.left : 1;
    const int height = rect.bottom > rect.top ? rect.bottom - rect.top : 1;
    return SDL_CreateWindow(Title(), primary.x + rect.left, primary.y + rect.top, width, height,
                            SDL_WINDOW_BORDERLESS);
}

}  // namespace platform::sdl
