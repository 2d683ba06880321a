// The platform API over the SDL backend on a real X server (the test runs
// under a private Xvfb with one 640x480 screen): enumeration, lost
// surfaces, a window manager's close request and the loss of focus.
// gtest comes before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/win32.h"

namespace {

// Received keeps every message RecordingProc sees, in order. Activations keeps the activation
// state of each WM_ACTIVATE. Both are shared by all tests, so a test that reads them clears them
// first.
std::vector<UINT> Received;
std::vector<WPARAM> Activations;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Received.push_back(message);
    if (message == WM_ACTIVATE) {
        // The low word of wParam holds WA_ACTIVE or WA_INACTIVE. The high word is masked away.
        Activations.push_back(wParam & 0xFFFF);
    }
    // Default handling turns WM_CLOSE into destroying the window, which the close-request test
    // waits for.
    return DefWindowProcA(window, message, wParam, lParam);
}

bool Seen(UINT message) {
    for (UINT received : Received) {
        if (received == message) {
            return true;
        }
    }
    return false;
}

// Dispatches messages until the condition holds; false after ten seconds.
bool PumpUntil(const std::function<bool()>& condition) {
    // The condition is checked before each round, so one that already holds returns at once
    // without pumping.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG message;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Each round drains every queued message, then sleeps 10 ms so the loop does not spin.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        SDL_Delay(10);
    }
    return true;
}

HWND ShowTestWindow() {
    // The class is registered once per process, since every test calls this and the name would
    // otherwise be registered again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "backend test";
        RegisterClassA(&windowClass);
        registered = true;
    }
    // A popup as large as the reported screen, shown at once.
    const HWND window = CreateWindowExA(
        0, "backend test", "backend test", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
        GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWDEFAULT);
    return window;
}

// The X window behind the program's one shown SDL window.
Window XWindowOfShownWindow() {
    // Scans SDL window ids 1 to 63 and returns the first shown window whose WM info is X11. It
    // returns 0 when there is none.
    for (Uint32 id = 1; id < 64; ++id) {
        SDL_Window* window = SDL_GetWindowFromID(id);
        if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) {
            continue;
        }
        SDL_SysWMinfo info;
        // SDL_GetWindowWMInfo needs info.version filled with the compiled SDL version first.
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
            return info.info.x11.window;
        }
    }
    return 0;
}

// withGuid has one flag per callback, in order. guids holds only the entries that had one, so
// guids[0] is the first monitor.
struct Enumerated {
    std::vector<bool> withGuid;
    std::vector<GUID> guids;
};

BOOL CALLBACK Collect(GUID* guid, LPSTR description, LPSTR, LPVOID context, HMONITOR) {
    auto* found = static_cast<Enumerated*>(context);
    // A null guid marks the entry without a GUID. Any entry with one must also carry a non-empty
    // description.
    found->withGuid.push_back(guid != nullptr);
    if (guid != nullptr) {
        found->guids.push_back(*guid);
        EXPECT_NE(description[0], '\0');
    }
    // Returning DDENUMRET_OK keeps the enumeration going to the next entry.
    return DDENUMRET_OK;
}

Enumerated Enumerate() {
    Enumerated found;
    DirectDrawEnumerateExA(Collect, &found, DDENUM_ATTACHEDSECONDARYDEVICES);
    return found;
}

TEST(SdlBackend, EnumeratesTheEntryWithoutGuidThenOneMonitor) {
    const Enumerated found = Enumerate();
    ASSERT_EQ(found.withGuid.size(), 2u);
    EXPECT_FALSE(found.withGuid[0]);
    EXPECT_TRUE(found.withGuid[1]);
    // The same monitor keeps its GUID.
    EXPECT_TRUE(Enumerate().guids[0] == found.guids[0]);
}

// An open device on the program's window, as the screen saver opens it.
struct Device {
    IDirectDraw7* directDraw = nullptr;
    IDirectDrawSurface7* primary = nullptr;
    IDirectDrawSurface7* back = nullptr;

    // Opens the device in this order: create on the first monitor's GUID, take exclusive full
    // screen, set the 640x480 8-bit mode, create the primary surface, then a 640x480 offscreen
    // back surface in system memory.
    explicit Device(HWND window) {
        // at(0) throws if no entry with a GUID was enumerated.
        GUID guid = Enumerate().guids.at(0);
        EXPECT_EQ(DirectDrawCreateEx(&guid, reinterpret_cast<LPVOID*>(&directDraw),
                                     IID_IDirectDraw7, nullptr),
                  DD_OK);
        EXPECT_EQ(directDraw->SetCooperativeLevel(
                      window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE),
                  DD_OK);
        EXPECT_EQ(directDraw->SetDisplayMode(640, 480, 8, 0, 0), DD_OK);
        DDSURFACEDESC2 description = {};
        description.dwSize = sizeof description;
        description.dwFlags = DDSD_CAPS;
        description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        EXPECT_EQ(directDraw->CreateSurface(&description, &primary, nullptr), DD_OK);
        description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        description.dwWidth = 640;
        description.dwHeight = 480;
        description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        EXPECT_EQ(directDraw->CreateSurface(&description, &back, nullptr), DD_OK);
    }
    // Releases the surfaces before the DirectDraw object that created them.
    ~Device() {
        back->Release();
        primary->Release();
        directDraw->Release();
    }
    HRESULT Present() {
        // Copies the inner rectangle of the back surface onto the same rectangle of the primary,
        // leaving a two-pixel border.
        RECT inner{2, 2, 638, 478};
        return primary->Blt(&inner, back, &inner, 0, nullptr);
    }
};

// Run a second time by the x11 driver, in a window it hands over as
// XScreenSaver does: a failure is said on stderr without a box, which nobody
// could answer while XScreenSaver holds the input (the call would never
// return, and the driver's time limit fails the run).
TEST(HandedOver, AFailureIsSaidWithoutABox) {
    if (std::getenv("XSCREENSAVER_WINDOW") == nullptr) {
        GTEST_SKIP() << "run by the x11 driver with XSCREENSAVER_WINDOW set";
    }
    const HWND window = ShowTestWindow();
    // The box call must return IDOK on its own, without waiting for input.
    EXPECT_EQ(MessageBoxA(window, "SetDisplayMode FAILED", "Glorp 1.1", MB_OK), IDOK);
    DestroyWindow(window);
}

TEST(SdlBackend, AResetRendererLosesTheSurfacesUntilTheyAreRestored) {
    const HWND window = ShowTestWindow();
    Device device(window);
    ASSERT_EQ(device.Present(), DD_OK);

    SDL_Event reset = {};
    reset.type = SDL_RENDER_DEVICE_RESET;
    SDL_PushEvent(&reset);
    MSG message;
    // The peek gets the pushed reset handled without removing any message, so the next Present
    // already sees it.
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);

    // Presenting fails until both surfaces have been restored.
    EXPECT_EQ(device.Present(), DDERR_SURFACELOST);
    EXPECT_EQ(device.primary->Restore(), DD_OK);
    EXPECT_EQ(device.back->Restore(), DD_OK);
    EXPECT_EQ(device.Present(), DD_OK);
    DestroyWindow(window);
}

TEST(SdlBackend, AWindowManagersCloseRequestDestroysTheWindow) {
    // Cleared so that only this test's messages are looked for.
    Received.clear();
    ShowTestWindow();
    const Window target = XWindowOfShownWindow();
    ASSERT_NE(target, 0u);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = target;
    // Built as a window manager builds a close request: type WM_PROTOCOLS, format 32, the
    // WM_DELETE_WINDOW atom in the first long and a timestamp in the second.
    request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    request.xclient.data.l[1] = CurrentTime;
    // With NoEventMask, the event goes only to the client that created the target window.
    XSendEvent(display, target, False, NoEventMask, &request);
    XFlush(display);

    // The backend must turn the request into WM_CLOSE and then the window's destruction. That is
    // why this test does not call DestroyWindow.
    EXPECT_TRUE(PumpUntil([] { return Seen(WM_DESTROY); }));
    EXPECT_TRUE(Seen(WM_CLOSE));
    XCloseDisplay(display);
}

TEST(SdlBackend, FocusTakenByAnotherProgramDeactivatesAndComingBackActivates) {
    const HWND window = ShowTestWindow();
    const Window ours = XWindowOfShownWindow();
    ASSERT_NE(ours, 0u);
    // Cleared after the window is shown, so activations from showing it do not count.
    Activations.clear();

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A second 50x50 window is mapped and synced before taking focus, because X cannot focus a
    // window that is not yet viewable.
    const Window other =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XMapRaised(display, other);
    XSync(display, False);
    XSetInputFocus(display, other, RevertToNone, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(
        PumpUntil([] { return !Activations.empty() && Activations.back() == WA_INACTIVE; }));

    // Focus goes back to the program's X window, which must bring WA_ACTIVE.
    XSetInputFocus(display, ours, RevertToNone, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(PumpUntil([] { return !Activations.empty() && Activations.back() == WA_ACTIVE; }));

    XDestroyWindow(display, other);
    XCloseDisplay(display);
    DestroyWindow(window);
}

}  // namespace
