// What sets one desktop apart from another, as far as the SDL backend needs
// to know: the X11 code lives in x11/, the Wayland client code in wayland/,
// and this is the only way in. A desktop that glorp was built without (or
// that SDL does not show on) answers with what SDL does by itself.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sdl/presenter.h"

struct SDL_SysWMmsg;
struct _XDisplay;

namespace platform::sdl {

// ---- Choosing a presenter ----

// The desktop's own way of presenting in the window (the X server scaling
// the picture; on Wayland buffers of our own attached to the window's
// surface), or null when it has none there and SDL's paths remain.
std::unique_ptr<Presenter> DesktopPresenter(SDL_Window* window);

// ---- Refusing a window ----

// Why the display (or the handed-over window) cannot show the picture,
// written into reason; false when it can. Also prepares what the desktop's
// windows are made with.
bool DesktopRefusal(const std::optional<unsigned long>& handedOver, char* reason, std::size_t size);

// Before SDL's video starts: the first of the globals SDL needs that the
// Wayland compositor $WAYLAND_DISPLAY names does not offer (SDL 2.26 crashes
// on a compositor without a seat); null when it offers them all, when it
// cannot be reached, and when glorp was built without Wayland.
const char* WaylandShortfall();

// ---- Placing windows ----

// What the desktop's window manager does with full-screen windows of our own
// on monitors other than the focused one. SDL places a window where it is
// made and asks the window manager for full screen; many window managers
// then move it to the monitor they focus (sway's Xwayland does, whatever the
// position), and two of our windows end on one monitor.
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

// Asked of the display once.
WindowPlacement PlacementOnThisDesktop();

// ---- Adopting a handed-over window ----

// Null when a window of that id exists on the X server that $DISPLAY names;
// otherwise what is wrong with it, to follow "XSCREENSAVER_WINDOW=<id>".
// Asked before SDL sees the id, since SDL ends the process on an X error.
const char* HandedOverProblem(unsigned long id);

// SDL's window for the handed-over window, its changes and its destruction
// followed; null, with SDL's error set, when SDL cannot take it or its owner
// destroyed it meanwhile.
SDL_Window* AdoptHandedOver(unsigned long id);

// Whether an event SDL passed on as a window-manager message says that the
// window was destroyed (XScreenSaver destroys its window when it is done).
bool SaysDestroyed(const SDL_SysWMmsg& message, SDL_Window* window);

// While it lives, X errors on any connection (SDL's, and those its message
// boxes open) are collected instead of reaching the default handler, which
// ends the process. A window
// another program owns may change size or disappear between two of our
// requests. Does nothing for a window that is not on X.
class ForeignWindowTrap {
public:
    explicit ForeignWindowTrap(SDL_Window* window);
    // For a window that SDL is about to take: answers are waited for once
    // Watch names SDL's window for it.
    explicit ForeignWindowTrap(unsigned long window);
    // Waits for the answers to every request made meanwhile, then lets go.
    ~ForeignWindowTrap();
    ForeignWindowTrap(const ForeignWindowTrap&) = delete;
    ForeignWindowTrap& operator=(const ForeignWindowTrap&) = delete;

    // Whether an error said that the window no longer exists.
    bool WindowGone();
    void Watch(SDL_Window* window);

private:
    void Trap(::_XDisplay* display, unsigned long window);

    ::_XDisplay* display_ = nullptr;  // the connection whose answers are waited for
    unsigned long window_ = 0;
    bool windowGone_ = false;
    bool trapping_ = false;
};

// ---- Following the monitors ----

// One monitor as the desktop shows it now.
struct LayoutMonitor {
    char name[64] = {};  // the output's name, which stays while it is off
    SDL_Rect bounds{};   // in SDL's desktop coordinates
    bool primary = false;
    int display = -1;  // SDL's index, where SDL lists it
};

// Fills monitors with those shown now when they changed since the last call
// (the first call always fills them); false otherwise. Does not wait for
// the display.
bool DesktopMonitorsChanged(std::vector<LayoutMonitor>& monitors);

// Moves one of our own windows over the rectangle, where the desktop leaves
// that to us (on Wayland the compositor fits full-screen windows itself).
void PlaceWindow(SDL_Window* window, const SDL_Rect& bounds);

// ---- Reading input ----

// Lets SDL read what the display sent and queue it as events. On X11, SDL's
// connection (the window's) is read only when the wait between frames saw
// data arrive on it, when Xlib already holds events, or a tenth of a second
// after it was last read, for SDL's own timed work; elsewhere every call
// reads.
void PumpEvents(SDL_Window* window);

// ---- Holding the input ----

// Takes the keyboard and the pointer for the window (on X11; elsewhere the
// compositor decides), again at each call: while another program holds
// them, a later call takes them.
void HoldInput(SDL_Window* window);
// Whether we hold them: the window manager then moves the focus without
// taking the input from us.
bool InputHeld();
// Where the pointer is on the desktop, asked of the display through the
// window; false where the desktop does not tell (Wayland).
bool PointerOnDesktop(SDL_Window* window, int& x, int& y);
// Lets go of them before the window is hidden (null: whichever window holds
// them, for none of ours is shown any more).
void ReleaseInput(SDL_Window* window);
// Puts the window above every other, panels and windows opened later; the
// window that holds the input is also made the window manager's active one.
void KeepAbove(SDL_Window* window, bool holdsInput);
// Whether another window came above one kept above since the last call
// (X11; elsewhere the compositor keeps full-screen windows above).
bool WindowCovered();

// ---- Noticing display loss ----

// Once SDL's video runs: a lost connection to the display ends the program
// through EndForLostDisplay instead of in the display library's own way.
void EndWhenDisplayGoes();

// Whether the window's connection to its display has failed. SDL reports a
// failed Wayland connection only as a request to quit.
bool DisplayConnectionFailed(SDL_Window* window);

}  // namespace platform::sdl
