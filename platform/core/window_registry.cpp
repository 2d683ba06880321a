// Window classes and windows: registering, creating, showing, activating and
// destroying them, their default procedure and the pointer's shape.
//
// Activation and destruction are sent: the window procedure runs at once,
// from inside the call that caused them (ShowWindow, DestroyWindow) or the
// one that pulled the input (see input_messages.cpp).
#include "platform/core/window_registry.h"

#include <string>
#include <strings.h>
#include <vector>

#include "platform/core/message_queue.h"

namespace platform {

namespace {

// A registered class; its position in the class list fixes its atom, and its name is matched
// without regard to case.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
};

// One record per created window, kept after destruction so handles stay unique. destroying is set
// as soon as destruction starts, so a nested destroy of the same window fails. destroyed makes
// Find treat the handle as unknown.
struct Window {
    int classIndex = 0;
    WNDPROC proc = nullptr;
    RECT rect{};
    bool visible = false;
    bool destroying = false;
    bool destroyed = false;
};

// The class at position i has the atom FirstAtom + i, so the second class registered gets 0xC001.
constexpr ATOM FirstAtom = 0xC000;

// The pointer shown before the program sets one.
HCURSOR const ArrowCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x10003));

// active is the window that was last sent an active WM_ACTIVATE and not yet deactivated. lastShown
// lets input reach a visible window when none is active.
struct RegistryState {
    std::vector<WindowClass> classes;
    std::vector<Window> windows;  // window i has the handle i + 1; never reused
    HWND active = nullptr;
    HWND lastShown = nullptr;
    HCURSOR cursor = ArrowCursor;
};

RegistryState State;

// Handles start at 1, so a null handle never names a window.
HWND HandleOf(std::size_t index) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(index + 1));
}

// The pointer returned is into the windows vector and stops being valid once a window is created,
// so callers find the window again after anything that sends a message.
Window* Find(HWND window) {
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(window);
    if (value == 0 || value > State.windows.size()) {
        return nullptr;
    }
    Window& found = State.windows[value - 1];
    return found.destroyed ? nullptr : &found;
}

// The low word carries the state and the high word is 1 for a minimized window, so WA_ACTIVE while
// minimized gives 0x10001.
WPARAM ActivationParam(WORD state, bool minimized) {
    return static_cast<WPARAM>(state) | (minimized ? 0x10000u : 0u);
}

// The window is marked and hidden before WM_DESTROY is sent, so the procedure sees it as invisible
// and cannot destroy it twice. An active window is sent its inactive WM_ACTIVATE first. Returns
// false for an unknown, destroyed or already dying window.
bool Destroy(HWND window) {
    Window* target = Find(window);
    if (target == nullptr || target->destroying) {
        return false;
    }
    target->destroying = true;
    target->visible = false;
    if (State.active == window) {
        Deactivate(false);
    }
    Send(window, WM_DESTROY, 0, 0);
    // The procedure may have created windows, so the record may have moved.
    Find(window)->destroyed = true;
    // Messages still queued for the window are discarded, so none arrive after its destruction.
    DropQueuedFor(window);
    ActiveBackend().WindowDestroyed(window);
    return true;
}

enum class ShowEffect { Hide, Activate, ActivateMinimized, Show, Minimize, Invalid };

ShowEffect EffectOf(int command) {
    switch (command) {
    case SW_HIDE:
        return ShowEffect::Hide;
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        return ShowEffect::Activate;
    case SW_SHOWMINIMIZED:
        return ShowEffect::ActivateMinimized;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        return ShowEffect::Show;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return ShowEffect::Minimize;
    default:
        return ShowEffect::Invalid;
    }
}

// Returns whether the window was visible before the call, whatever the command does.
bool Show(HWND window, int command) {
    Window* target = Find(window);
    const ShowEffect effect = EffectOf(command);
    if (target == nullptr || effect == ShowEffect::Invalid) {
        return false;
    }
    const bool wasVisible = target->visible;
    // The rectangle is copied here because Deactivate sends a message, after which target may no
    // longer point at the record.
    const RECT rect = target->rect;
    if (effect == ShowEffect::Hide) {
        target->visible = false;
        if (State.active == window) {
            Deactivate(false);
        }
        ActiveBackend().WindowChanged(window, false, rect);
        return wasVisible;
    }
    target->visible = true;
    State.lastShown = window;
    // The backend learns of the shown window before any WM_ACTIVATE is sent for it.
    ActiveBackend().WindowChanged(window, true, rect);
    // Minimizing the active window sends WA_INACTIVE with the minimized flag. Minimizing an
    // inactive window only shows it.
    if (effect == ShowEffect::Minimize && State.active == window) {
        Deactivate(true);
    }
    // The backend may refuse activation; the window then stays visible but inactive.
    if ((effect == ShowEffect::Activate || effect == ShowEffect::ActivateMinimized) &&
        State.active != window && ActiveBackend().GrantActivation(window)) {
        Activate(window, WA_ACTIVE, effect == ShowEffect::ActivateMinimized);
    }
    return wasVisible;
}

// Values below 0x10000 are atoms and match only FirstAtom + i, so 0 or any smaller atom finds
// nothing. Larger values are compared as names. Returns -1 when nothing matches.
int FindClass(LPCSTR name) {
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(name);
    for (std::size_t i = 0; i < State.classes.size(); ++i) {
        const bool byAtom = value < 0x10000 && value == FirstAtom + i;
        if (byAtom || (value >= 0x10000 && strcasecmp(State.classes[i].name.c_str(), name) == 0)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The class cursor, if the class has one, over the client area.
LRESULT SetClassCursor(const Window& target, LPARAM lParam) {
    const HCURSOR cursor = State.classes[target.classIndex].cursor;
    // With no class cursor, or a hit test outside the client area, the current pointer is left as
    // it is.
    if (cursor == nullptr || LOWORD(static_cast<std::uintptr_t>(lParam)) != HTCLIENT) {
        return FALSE;
    }
    State.cursor = cursor;
    ActiveBackend().SetCursorVisible(true);
    return TRUE;
}

}  // namespace

// Delivery is synchronous: the call is reported and then the procedure runs. Unknown or destroyed
// windows, and windows without a procedure, get 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* target = Find(window);
    if (target == nullptr || target->proc == nullptr) {
        return 0;
    }
    CallReport("WindowProc").Message(window, message, wParam, lParam).Intercept();
    return target->proc(window, message, wParam, lParam);
}

// active is cleared before sending, so a nested Deactivate from the procedure returns at once.
void Deactivate(bool minimized) {
    const HWND previous = State.active;
    if (previous == nullptr) {
        return;
    }
    State.active = nullptr;
    Send(previous, WM_ACTIVATE, ActivationParam(WA_INACTIVE, minimized), 0);
}

// The old window is always deactivated without the minimized flag. The new one receives the old
// handle in lParam.
void Activate(HWND window, WORD state, bool minimized) {
    if (State.active == window) {
        return;
    }
    const HWND previous = State.active;
    Deactivate(false);
    State.active = window;
    Send(window, WM_ACTIVATE, ActivationParam(state, minimized),
         reinterpret_cast<LPARAM>(previous));
}

// Input goes to the active window. Failing that, it goes to the last window shown if it is still
// visible, otherwise nowhere.
HWND InputTarget() {
    if (Find(State.active) != nullptr) {
        return State.active;
    }
    const Window* shown = Find(State.lastShown);
    return shown != nullptr && shown->visible ? State.lastShown : nullptr;
}

// The window's top-left corner is subtracted: with the rectangle at (100, 50), the point (130, 70)
// becomes (30, 20). Each difference is kept as 16 bits. An unknown window uses an origin of (0,
// 0).
LPARAM ClientPoint(HWND window, int x, int y) {
    const Window* target = Find(window);
    const int left = target != nullptr ? target->rect.left : 0;
    const int top = target != nullptr ? target->rect.top : 0;
    return MAKELPARAM(static_cast<WORD>(x - left), static_cast<WORD>(y - top));
}

bool IsLiveWindow(HWND window) {
    return Find(window) != nullptr;
}

// Classes, windows, activation and the pointer all return to their starting values, so handles and
// atoms begin again from the first.
void ResetWindows() {
    State = RegistryState{};
}

}  // namespace platform

using platform::CallReport;
using platform::State;

// The call is reported before any check, even for a null class. Registration fails for a missing
// procedure, for a missing or atom-valued name, and for a name already registered in any case.
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (const auto result =
            CallReport("RegisterClassA")
                .Hex("style", windowClass != nullptr ? windowClass->style : 0)
                .Text("class", windowClass != nullptr ? windowClass->lpszClassName : nullptr)
                .Text("menu", windowClass != nullptr ? windowClass->lpszMenuName : nullptr)
                .Handle("cursor", windowClass != nullptr ? windowClass->hCursor : nullptr)
                .InterceptAs<ATOM>()) {
        return *result;
    }
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr ||
        reinterpret_cast<std::uintptr_t>(windowClass->lpszClassName) < 0x10000 ||
        platform::FindClass(windowClass->lpszClassName) >= 0) {
        return 0;
    }
    State.classes.push_back(platform::WindowClass{windowClass->lpszClassName, windowClass->style,
                                                  windowClass->lpfnWndProc, windowClass->hCursor});
    return static_cast<ATOM>(platform::FirstAtom + State.classes.size() - 1);
}

// Only the screen's width and height are known; every other index gives 0.
int GetSystemMetrics(int index) {
    if (const auto result = CallReport("GetSystemMetrics").Int("index", index).InterceptAs<int>()) {
        return *result;
    }
    int width = 0;
    int height = 0;
    platform::ActiveBackend().PrimaryScreenSize(width, height);
    switch (index) {
    case SM_CXSCREEN:
        return width;
    case SM_CYSCREEN:
        return height;
    default:
        return 0;
    }
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE, LPVOID) {
    const bool namedClass = reinterpret_cast<std::uintptr_t>(className) >= 0x10000;
    // A class given as an atom is reported as the text "#atom" rather than read as a string.
    if (const auto result = CallReport("CreateWindowExA")
                                .Hex("exStyle", exStyle)
                                .Text("class", namedClass ? className : "#atom")
                                .Text("title", windowName)
                                .Hex("style", style)
                                .Int("x", x)
                                .Int("y", y)
                                .Int("width", width)
                                .Int("height", height)
                                .Handle("parent", parent)
                                .InterceptAs<HWND>()) {
        return *result;
    }
    const int classIndex = platform::FindClass(className);
    // A parent handle must name a live window; no parent at all is accepted.
    if (classIndex < 0 || (parent != nullptr && !platform::IsLiveWindow(parent))) {
        return nullptr;
    }
    const platform::WindowClass& windowClass = State.classes[classIndex];
    State.windows.push_back(
        platform::Window{classIndex, windowClass.proc, RECT{x, y, x + width, y + height}});
    const HWND window = platform::HandleOf(State.windows.size() - 1);
    // A WM_CREATE result of -1 destroys the window, which sends WM_DESTROY, and yields null. Its
    // handle is never given to another window.
    if (platform::Send(window, WM_CREATE, 0, 0) == -1) {
        platform::Destroy(window);
        return nullptr;
    }
    // WS_VISIBLE shows the window as SW_SHOW does, which also activates it if the backend allows.
    if ((style & WS_VISIBLE) != 0) {
        platform::Show(window, SW_SHOW);
    }
    return window;
}

BOOL ShowWindow(HWND window, int showCommand) {
    if (const auto result = CallReport("ShowWindow")
                                .Handle("hwnd", window)
                                .Int("command", showCommand)
                                .InterceptAs<BOOL>()) {
        return *result;
    }
    return platform::Show(window, showCommand) ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    if (const auto result = CallReport("UpdateWindow").Handle("hwnd", window).InterceptAs<BOOL>()) {
        return *result;
    }
    // Nothing is painted through the window itself, so there is no update
    // region to paint.
    return platform::IsLiveWindow(window) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND window) {
    if (const auto result =
            CallReport("DestroyWindow").Handle("hwnd", window).InterceptAs<BOOL>()) {
        return *result;
    }
    return platform::Destroy(window) ? TRUE : FALSE;
}

// WM_CLOSE destroys the window and WM_SETCURSOR applies the class cursor. Every other message, and
// any unknown window, gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto result = CallReport("DefWindowProcA")
                                .Message(window, message, wParam, lParam)
                                .InterceptAs<LRESULT>()) {
        return *result;
    }
    const platform::Window* target = platform::Find(window);
    if (target == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_CLOSE:
        platform::Destroy(window);
        return 0;
    case WM_SETCURSOR:
        return platform::SetClassCursor(*target, lParam);
    default:
        return 0;
    }
}

// A null cursor hides the pointer and any other shows it. The previous cursor is returned.
HCURSOR SetCursor(HCURSOR cursor) {
    if (const auto result =
            CallReport("SetCursor").Handle("cursor", cursor).InterceptAs<HCURSOR>()) {
        return *result;
    }
    const HCURSOR previous = State.cursor;
    State.cursor = cursor;
    platform::ActiveBackend().SetCursorVisible(cursor != nullptr);
    return previous;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (const auto result = CallReport("MessageBoxA")
                                .Handle("owner", owner)
                                .Text("text", text)
                                .Text("caption", caption)
                                .Hex("type", type)
                                .InterceptAs<int>()) {
        return *result;
    }
    // A null text becomes empty and a null caption becomes "Error"; the backend's result is
    // returned as it is.
    return platform::ActiveBackend().ShowMessageBox(owner, text != nullptr ? text : "",
                                                    caption != nullptr ? caption : "Error", type);
}
