/*
 * Builds the monitor list from SDL's displays, or from a single window, giving each entry a GUID,
 * a numbered device name, its size, a refresh rate when SDL reports one, and SDL's display name or
 * a fallback.
 */
#include "platform/sdl/monitors.h"

#include <cstdio>

namespace platform::sdl {

namespace {

// Monitor i is known by this GUID with i in its last two bytes, so a
// monitor keeps its identity from one run to the next.
constexpr GUID MonitorGuidBase = {
    0x6c1d40a7, 0x93e2, 0x4f5b, {0xa1, 0x7c, 0x3e, 0x58, 0xd0, 0x2b, 0x00, 0x00}};

GUID MonitorGuid(int index) {
    GUID guid = MonitorGuidBase;
    // Only the low 16 bits of the index are kept: index 258 puts 1 and 2 in the last two bytes.
    guid.Data4[6] = static_cast<unsigned char>(index >> 8);
    guid.Data4[7] = static_cast<unsigned char>(index);
    return guid;
}

void Describe(MonitorEntry& monitor, int index, int display) {
    MonitorInfo& info = monitor.info;
    info.guid = MonitorGuid(index);
    info.width = monitor.bounds.w;
    info.height = monitor.bounds.h;
    SDL_DisplayMode mode;
    if (display >= 0 && SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        info.refresh = mode.refresh_rate;
    }
    const char* name = display >= 0 ? SDL_GetDisplayName(display) : nullptr;
    std::snprintf(info.description, sizeof info.description, "%s",
                  name != nullptr ? name : "Display");
    // Numbered from 1, so index 0 is named DISPLAY1.
    std::snprintf(info.name, sizeof info.name, "\\\\.\\DISPLAY%d", index + 1);
}

}  // namespace

std::vector<MonitorEntry> FindMonitors() {
    std::vector<MonitorEntry> monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        MonitorEntry monitor;
        if (SDL_GetDisplayBounds(i, &monitor.bounds) != 0) {
            continue;
        }
        monitor.display = i;
        // The index is the count kept so far, so a display whose bounds fail leaves no gap: if
        // display 1 fails, display 2 gets index 1 while keeping display 2.
        Describe(monitor, static_cast<int>(monitors.size()), i);
        monitors.push_back(monitor);
    }
    return monitors;
}

MonitorEntry WindowAsMonitor(SDL_Window* window) {
    MonitorEntry monitor;
    SDL_GetWindowSize(window, &monitor.bounds.w, &monitor.bounds.h);
    monitor.display = SDL_GetWindowDisplayIndex(window);
    Describe(monitor, 0, monitor.display);
    return monitor;
}

}  // namespace platform::sdl
