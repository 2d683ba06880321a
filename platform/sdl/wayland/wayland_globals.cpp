/*
 * Opens a short-lived connection of its own to the compositor, collects the globals it announces
 * in one round trip, and reports the first needed one that is absent.
 */
#include "platform/sdl/wayland/wayland_globals.h"

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <cstring>

namespace platform::sdl::wayland {

namespace {

// A window needs a surface, pixels, a shell role and a seat for its input.
constexpr const char* Needed[] = {"wl_compositor", "wl_shm", "xdg_wm_base", "wl_seat"};
constexpr int NeededCount = sizeof Needed / sizeof Needed[0];

// Each announced name is compared with every needed one; data points at the caller's flags, one
// per entry of Needed, in the same order.
void Announced(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    bool* offered = static_cast<bool*>(data);
    for (int i = 0; i < NeededCount; ++i) {
        if (std::strcmp(interface, Needed[i]) == 0) {
            offered[i] = true;
        }
    }
}

void Removed(void*, wl_registry*, uint32_t) {}

}  // namespace

const char* MissingGlobal() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    bool offered[NeededCount] = {};
    static const wl_registry_listener listener{Announced, Removed};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, offered);
    // One round trip is enough for the registry to announce every global. A failed round trip
    // leaves the flags incomplete, so nothing is then reported missing.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    for (int i = 0; answered && i < NeededCount; ++i) {
        if (!offered[i]) {
            return Needed[i];
        }
    }
    return nullptr;
}

}  // namespace platform::sdl::wayland
