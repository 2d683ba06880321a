#include "platform/sdl/x11/x11_event_pump.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/connection_wait.h"
#include "platform/sdl/refresh_clock.h"
#include "platform/sdl/x11/x11_arrivals.h"
#include "platform/sdl/x11/x11_foreign_window.h"

namespace platform::sdl::x11 {

namespace {

// SDL's pump also carries timed work of its own (a focus change it holds
// back, the signals that ask it to quit), so it runs this often at least.
constexpr std::int64_t LongestWithoutPump = 100'000'000;  // nanoseconds
std::int64_t LastPump = 0;

}  // namespace

void PumpEvents(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (window == nullptr || !X11Window(window, info)) {
        SDL_PumpEvents();
        return;
    }
    ::Display* display = info.info.x11.display;
    const int socket = ConnectionNumber(display);
    WatchConnection(socket);
    const std::int64_t now = MonotonicNow();
    if (!MayHaveArrived(display) && now - LastPump < LongestWithoutPump) {
        return;
    }
    LastPump = now;
    SDL_PumpEvents();
    ConnectionUsed(socket);
}

}  // namespace platform::sdl::x11
