/*
 * Decides, before SDL makes or takes a window, whether glorp can draw on the display that $DISPLAY
 * names, over a short-lived connection of its own. With a handed-over window it checks that
 * window's class and visual; otherwise it checks the screen's default visual and pins SDL to it
 * through a hint. A refusal writes its reason and returns true.
 */
#include "platform/sdl/x11/x11_refusal.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

#include "platform/sdl/x11/x11_errors.h"

namespace platform::sdl::x11 {

namespace {

const char* ClassName(int visualClass) {
    switch (visualClass) {
    case StaticGray:
        return "StaticGray";
    case GrayScale:
        return "GrayScale";
    case StaticColor:
        return "StaticColor";
    case PseudoColor:
        return "PseudoColor";
    default:
        // Reached only by a class outside the four above; TrueColor and DirectColor never get
        // here, since both callers ask only after HasChannels has failed.
        return "colour-mapped";
    }
}

bool HasChannels(const Visual& visual) {
    return visual.c_class == TrueColor || visual.c_class == DirectColor;
}

}  // namespace

bool Refusal(const std::optional<unsigned long>& handedOver, char* reason, std::size_t size) {
    ::Display* display = XOpenDisplay(nullptr);
    // Without a display there is nothing to check: false, with reason left unwritten.
    if (display == nullptr) {
        return false;
    }
    bool refused = false;
    if (handedOver) {
        // The window may be gone already; what happens then is decided when
        // SDL takes it.
        XWindowAttributes attributes;
        Status found = 0;
        {
            // The scope ends the ignoring before the checks below; a failed lookup leaves found at
            // 0, and then neither check refuses.
            const IgnoredErrors ignored(display);
            found = XGetWindowAttributes(display, *handedOver, &attributes);
        }
        // attributes is filled only when found is non-zero, so each test reads it only after that
        // check.
        if (found != 0 && attributes.c_class == InputOnly) {
            std::snprintf(reason, size, "cannot draw in window 0x%lx: it is an InputOnly window",
                          *handedOver);
            refused = true;
        } else if (found != 0 && !HasChannels(*attributes.visual)) {
            std::snprintf(reason, size,
                          "cannot draw in window 0x%lx: its visual is %d-bit %s; glorp draws "
                          "only on TrueColor and DirectColor visuals",
                          *handedOver, attributes.depth, ClassName(attributes.visual->c_class));
            refused = true;
        }
    } else {
        const int screen = DefaultScreen(display);
        // Room for "0x", the 16 hex digits of a 64-bit unsigned long and the terminator.
        char visual[24];
        std::snprintf(visual, sizeof visual, "0x%lx",
                      XVisualIDFromVisual(DefaultVisual(display, screen)));
        // Set before the visual is checked, so it is in place whether or not the check below
        // refuses.
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, visual);
        if (!HasChannels(*DefaultVisual(display, screen))) {
            std::snprintf(reason, size,
                          "the display's visual is %d-bit %s; glorp draws only on TrueColor "
                          "and DirectColor visuals",
                          DefaultDepth(display, screen),
                          ClassName(DefaultVisual(display, screen)->c_class));
            refused = true;
        }
    }
    // Reached on every path that opened the connection; nothing read from it is used after this.
    XCloseDisplay(display);
    return refused;
}

}  // namespace platform::sdl::x11
