// What an X11 desktop's window manager does with full-screen windows of our
// own on monitors other than the focused one. SDL places a window where it
// is made and asks the window manager for full screen; many window managers
// then move it to the monitor they focus (sway's Xwayland does, whatever
// the position), and two of our windows end on one monitor.
#pragma once

namespace platform::sdl {

enum class WindowPlacement {
    // No window manager (or not X11): a window stays where it is made.
    AsMade,
    // An EWMH window manager that keeps full-screen windows on the monitors
    // they are meant for (it announces _NET_WM_FULLSCREEN_MONITORS): a
    // window made on its monitor is made full screen there.
    ByWindowManager,
    // Any other window manager: only the window it focuses is left to it; the
    // other monitors are covered by windows it does not manage
    // (override-redirect), placed by us.
    Ourselves,
};

// Asked of the X server that $DISPLAY names, once.
WindowPlacement PlacementOnThisDesktop();

}  // namespace platform::sdl
