// The devices' windows following the monitors as they come, go and change
// their modes during a run (devices.h).
#include <cstring>

#include "platform/message/one_line.h"
#include "platform/sdl/devices.h"
#include "platform/sdl/video_driver.h"

namespace platform::sdl {

namespace {

// Our windows go back above any other this often: a panel or a window
// opened later may have been put over them. The input is taken again as
// often: another program may have held it, or a window manager unmapped
// the window that held it.
constexpr Uint64 KeepMilliseconds = 250;

int Find(const std::vector<LayoutMonitor>& layout, const char* name) {
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (name[0] != '\0' && std::strcmp(layout[i].name, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace

void Devices::Follow(const std::vector<LayoutMonitor>& layout) {
    taken_ = false;
    if (foreign_ != nullptr) {
        return;
    }
    if (startMonitors_.empty()) {
        NameStartMonitors(layout);
    }
    std::vector<bool> covered(layout.size(), false);
    for (std::size_t device = 0; device < screens_.size(); ++device) {
        FollowDevice(static_cast<int>(device), layout, covered);
    }
    FollowMirrors(layout, covered);
    // A window made now gets the hidden pointer too.
    SDL_SetCursor(nullptr);
}

// The monitors SDL listed at start, known from now on by their names.
void Devices::NameStartMonitors(const std::vector<LayoutMonitor>& layout) {
    startMonitors_.resize(monitors_.size());
    for (std::size_t m = 0; m < monitors_.size(); ++m) {
        startMonitors_[m].bounds = monitors_[m].bounds;
        for (const LayoutMonitor& now : layout) {
            if (SDL_RectEquals(&now.bounds, &monitors_[m].bounds)) {
                startMonitors_[m] = now;
            }
        }
    }
}

void Devices::FollowDevice(int device, const std::vector<LayoutMonitor>& layout,
                           std::vector<bool>& covered) {
    Screen* screen = ScreenOf(device);
    const int monitor = monitorOf_[device];
    if (screen == nullptr || screen->window() == nullptr || monitor == NoMonitor ||
        static_cast<std::size_t>(monitor) >= startMonitors_.size()) {
        return;
    }
    SDL_Window* window = screen->window();
    LayoutMonitor& known = startMonitors_[monitor];
    const int now = Find(layout, known.name);
    if (now < 0) {
        // Left where it is, a window manager would move it over another
        // monitor's picture.
        if (known.name[0] != '\0' && !hidden_[device]) {
            ReleaseInput(window);
            SDL_HideWindow(window);
            hidden_[device] = true;
        }
        return;
    }
    covered[now] = true;
    const SDL_Rect& bounds = layout[now].bounds;
    if (hidden_[device]) {
        SDL_ShowWindow(window);
        hidden_[device] = false;
        PlaceWindow(window, bounds);
    } else if (!SDL_RectEquals(&bounds, &known.bounds)) {
        PlaceWindow(window, bounds);
    }
    known.bounds = bounds;
}

void Devices::FollowMirrors(const std::vector<LayoutMonitor>& layout, std::vector<bool>& covered) {
    for (std::size_t i = 0; i < mirrors_.size();) {
        Mirror& mirror = mirrors_[i];
        const int now = Find(layout, mirror.monitor.name);
        if (now < 0 || covered[now]) {
            mirrors_.erase(mirrors_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        covered[now] = true;
        if (!SDL_RectEquals(&layout[now].bounds, &mirror.monitor.bounds)) {
            PlaceWindow(mirror.screen->window(), layout[now].bounds);
        }
        mirror.monitor = layout[now];
        ++i;
    }
    const Screen* source = ScreenOf(MirroredDevice());
    if (source == nullptr) {
        return;
    }
    for (std::size_t now = 0; now < layout.size(); ++now) {
        // The monitors there at start are the program's to cover.
        if (covered[now] || layout[now].name[0] == '\0' || StartMonitor(layout[now].name)) {
            continue;
        }
        SDL_Window* window = MakeCoveringWindow(layout[now]);
        if (window == nullptr) {
            continue;
        }
        Mirror mirror{layout[now], std::make_unique<Screen>(source->refreshRate())};
        mirror.screen->Attach(window, true);
        mirrors_.push_back(std::move(mirror));
    }
}

// On X11 a window no window manager moves, at the monitor's place; on
// Wayland the compositor puts a full-screen window on the output asked for.
SDL_Window* Devices::MakeCoveringWindow(const LayoutMonitor& monitor) {
    const SDL_Rect& bounds = monitor.bounds;
    if (OnWayland() && monitor.display >= 0) {
        const int place = SDL_WINDOWPOS_CENTERED_DISPLAY(monitor.display);
        return SDL_CreateWindow(ProgramName(), place, place, bounds.w, bounds.h,
                                SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
    }
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "1");
    SDL_Window* window = SDL_CreateWindow(ProgramName(), bounds.x, bounds.y,
                                          bounds.w, bounds.h, SDL_WINDOW_BORDERLESS);
    SDL_ResetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT);
    return window;
}

bool Devices::StartMonitor(const char* name) const {
    for (const LayoutMonitor& monitor : startMonitors_) {
        if (std::strcmp(monitor.name, name) == 0) {
            return true;
        }
    }
    return false;
}

// The primary monitor's device, or the first one open.
int Devices::MirroredDevice() const {
    int first = -1;
    for (std::size_t device = 0; device < screens_.size(); ++device) {
        if (screens_[device] == nullptr || screens_[device]->window() == nullptr) {
            continue;
        }
        if (monitorOf_[device] == 0) {
            return static_cast<int>(device);
        }
        if (first < 0) {
            first = static_cast<int>(device);
        }
    }
    return first;
}

void Devices::ShowMirrors(int device, const ShownSurface& surface) {
    if (mirrors_.empty() || device != MirroredDevice()) {
        return;
    }
    for (Mirror& mirror : mirrors_) {
        mirror.screen->Show(surface);
    }
}

void Devices::HoldInput() {
    if (foreign_ != nullptr) {
        return;
    }
    SDL_Window* holder = nullptr;
    const int mirrored = MirroredDevice();
    for (std::size_t device = 0; device < screens_.size(); ++device) {
        if (screens_[device] == nullptr || screens_[device]->window() == nullptr ||
            hidden_[device]) {
            continue;
        }
        if (holder == nullptr || static_cast<int>(device) == mirrored) {
            holder = screens_[device]->window();
        }
    }
    if (holder == nullptr && !mirrors_.empty()) {
        holder = mirrors_.front().screen->window();
    }
    if (holder == nullptr) {
        ReleaseInput(nullptr);
        return;
    }
    const Uint64 now = SDL_GetTicks64();
    if (now - lastKept_ < KeepMilliseconds && !WindowCovered()) {
        return;
    }
    lastKept_ = now;
    sdl::HoldInput(holder);
    ForEachScreen([holder](Screen& screen) {
        SDL_Window* window = screen.window();
        if (window != nullptr && window != holder &&
            (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0) {
            KeepAbove(window, false);
        }
    });
    KeepAbove(holder, true);
}

}  // namespace platform::sdl
