// Window classes, windows and the thread's message queue.
//
// One queue holds posted messages and the input the backend reports, in
// arrival order; the quit request is a flag, so WM_QUIT comes out only when
// nothing else matches. Activation, close requests and cursor queries are
// sent: the window procedure runs at once, from inside the call that pulled
// the input (PeekMessageA, GetMessageA, WaitMessage) or that caused them
// (ShowWindow, DestroyWindow).
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/core/internal.h"

namespace platform {

namespace {

// One registered class. Its index in State.classes fixes its atom, FirstAtom + index. Its cursor
// is the one DefWindowProcA shows over the client area.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HCURSOR cursor = nullptr;
};

// classIndex points into State.classes, and proc is copied from that class at creation. rect holds
// the screen position and size given to CreateWindowExA; its left and top turn pointer positions
// into client coordinates.
struct Window {
    int classIndex = 0;
    WNDPROC proc = nullptr;
    RECT rect{};
    bool visible = false;
    // destroying is set on entry to Destroy and stops a second destroy while WM_DESTROY runs.
    // destroyed hides the record from Find for good, since slots are never reused.
    bool destroying = false;
    bool destroyed = false;
};

// Posted messages beyond this are refused, as the platform refuses them once
// a thread's queue is full.
constexpr int QueueCapacity = 1024;
// Atoms of registered classes start here: the first class gets 0xC000 and the third 0xC002.
constexpr ATOM FirstAtom = 0xC000;

// The pointer shown before the program sets one.
HCURSOR const ArrowCursor = reinterpret_cast<HCURSOR>(static_cast<std::uintptr_t>(0x10003));

// All state of the thread's classes, windows and queue. The queue is a ring of QueueCapacity
// slots, live from head for count entries.
struct MessageState {
    std::vector<WindowClass> classes;
    std::vector<Window> windows;  // window i has the handle i + 1; never reused
    MSG queue[QueueCapacity] = {};
    int head = 0;
    int count = 0;
    bool quitPosted = false;
    int quitCode = 0;
    bool newMessages = false;  // something arrived since the last look
    // active is the window that last received WM_ACTIVATE with a state other than WA_INACTIVE, or
    // null. lastShown is the window most recently made visible, used as the fallback input target.
    HWND active = nullptr;
    HWND lastShown = nullptr;
    // The cursor most recently chosen by SetCursor or DefWindowProcA.
    HCURSOR cursor = ArrowCursor;
    POINT pointer{};
};

MessageState State;

// Index 0 gives handle 1, so no window ever has the null handle.
HWND HandleOf(std::size_t index) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(index + 1));
}

// A handle is its index plus one. Zero, values past the end and the -1 filter (the largest
// unsigned value) give null, and so does a destroyed window.
Window* Find(HWND window) {
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(window);
    if (value == 0 || value > State.windows.size()) {
        return nullptr;
    }
    Window& found = State.windows[value - 1];
    return found.destroyed ? nullptr : &found;
}

// The special window filter that selects only thread messages.
HWND const ThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// A null window matches everything, and -1 matches only messages with a null hwnd. Bounds of 0 and
// 0 accept every message number; otherwise the range is inclusive.
bool MatchesFilter(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
    if (window == ThreadMessagesOnly) {
        if (message.hwnd != nullptr) {
            return false;
        }
    } else if (window != nullptr && message.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return message.message >= filterMin && message.message <= filterMax;
}

// Entry i counts from the oldest and wraps: with head 1023, entry 2 is slot 1.
MSG& QueueAt(int i) {
    return State.queue[(State.head + i) % QueueCapacity];
}

// Earlier entries shift one slot later over entry i, then head advances, which keeps arrival
// order; removing the oldest entry moves nothing.
void RemoveQueued(int i) {
    for (int j = i; j > 0; --j) {
        QueueAt(j) = QueueAt(j - 1);
    }
    State.head = (State.head + 1) % QueueCapacity;
    --State.count;
}

// Refused only when all 1024 slots are in use; sets newMessages so WaitMessage returns.
bool Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (State.count == QueueCapacity) {
        return false;
    }
    MSG& slot = State.queue[(State.head + State.count) % QueueCapacity];
    slot = MSG{window, message, wParam, lParam, ActiveBackend().Milliseconds(), State.pointer};
    ++State.count;
    State.newMessages = true;
    return true;
}

// The report of a call that carries a window message.
CallReport MessageReport(const char* name, HWND window, UINT message, WPARAM wParam,
                         LPARAM lParam) {
    // The message number and both parameters are reported in hex. lParam is taken as unsigned so a
    // negative value shows its bits.
    CallReport report(name);
    report.Handle("hwnd", window)
        .Hex("message", message)
        .Hex("wParam", wParam)
        .Hex("lParam", static_cast<unsigned long long>(lParam));
    return report;
}

// Runs the window procedure at once, after reporting it; the backend's override of that report is
// ignored. A missing or destroyed window, or one without a procedure, gets nothing, and the result
// is 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* target = Find(window);
    if (target == nullptr || target->proc == nullptr) {
        return 0;
    }
    MessageReport("WindowProc", window, message, wParam, lParam).Intercept();
    return target->proc(window, message, wParam, lParam);
}

// The state goes in the low word and a minimized window sets the high word to 1, so WA_ACTIVE
// minimized gives 0x10001.
WPARAM ActivationParam(WORD state, bool minimized) {
    return static_cast<WPARAM>(state) | (minimized ? 0x10000u : 0u);
}

// active is cleared before WM_ACTIVATE is sent, so a procedure that asks for the input target or
// activates again sees no active window. With no window active, nothing is sent.
void Deactivate(bool minimized) {
    const HWND previous = State.active;
    if (previous == nullptr) {
        return;
    }
    State.active = nullptr;
    Send(previous, WM_ACTIVATE, ActivationParam(WA_INACTIVE, minimized), 0);
}

// Activating the window that is already active sends nothing. Otherwise the old window first gets
// WA_INACTIVE, never marked minimized, and then the new one gets the state with the old handle,
// possibly null, in lParam.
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

// Input goes to the active window, or else to the window shown last.
HWND InputTarget() {
    // Find also rejects an active window that was destroyed. The fallback to the last shown window
    // holds only while it is visible; with neither, Deliver drops the event.
    if (Find(State.active) != nullptr) {
        return State.active;
    }
    const Window* shown = Find(State.lastShown);
    return shown != nullptr && shown->visible ? State.lastShown : nullptr;
}

// Offsets the screen point by the window's top-left corner: a window at (100, 50) turns a pointer
// at (130, 70) into (30, 20). Each coordinate is cut to 16 bits, so a point left of the window
// wraps, -5 becoming 0xFFFB. For an unknown window the offsets are zero.
LPARAM ClientPoint(HWND window, int x, int y) {
    const Window* target = Find(window);
    const int left = target != nullptr ? target->rect.left : 0;
    const int top = target != nullptr ? target->rect.top : 0;
    return MAKELPARAM(static_cast<WORD>(x - left), static_cast<WORD>(y - top));
}

// The pointer is recorded first so the queued message carries the new position. WM_SETCURSOR goes
// out before the queued message, with the window in wParam, and HTCLIENT in the low word and the
// mouse message in the high word of lParam, which DefWindowProcA checks.
void PostMouse(HWND target, UINT message, WPARAM wParam, const InputEvent& event) {
    State.pointer = POINT{event.x, event.y};
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
         MAKELPARAM(HTCLIENT, static_cast<WORD>(message)));
    Enqueue(target, message, wParam, ClientPoint(target, event.x, event.y));
}

// The lParam of a key message carries repeat count 1 in bit 0 and the previous key state in bit
// 30. Up messages also set transition bit 31, so a repeated key down gives 0x40000001 and a key up
// 0xC0000001.
constexpr LPARAM KeyDownBits(bool repeat) {
    return 1 | (repeat ? (LPARAM{1} << 30) : 0);
}
constexpr LPARAM KeyUpBits = 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31);
// The context bit of system keys, so a SysKeyUp gives 0xE0000001.
constexpr LPARAM AltBit = LPARAM{1} << 29;

void Deliver(const InputEvent& event) {
    const HWND target = InputTarget();
    if (target == nullptr) {
        return;
    }
    // Anything delivered, sent or queued, wakes WaitMessage: an activation
    // alone must let the program start drawing.
    State.newMessages = true;
    const WPARAM key = static_cast<WPARAM>(event.key);
    switch (event.kind) {
    case InputKind::KeyDown:
        Enqueue(target, WM_KEYDOWN, key, KeyDownBits(event.repeat));
        break;
    case InputKind::KeyUp:
        Enqueue(target, WM_KEYUP, key, KeyUpBits);
        break;
    case InputKind::SysKeyDown:
        Enqueue(target, WM_SYSKEYDOWN, key, KeyDownBits(event.repeat) | AltBit);
        break;
    case InputKind::SysKeyUp:
        Enqueue(target, WM_SYSKEYUP, key, KeyUpBits | AltBit);
        break;
    case InputKind::MouseMove:
        PostMouse(target, WM_MOUSEMOVE, 0, event);
        break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp: {
        static constexpr UINT Down[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static constexpr UINT Up[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        // wParam of a down message holds that button's held flag (MK_LBUTTON, MK_RBUTTON,
        // MK_MBUTTON); up messages carry 0. A button number outside 0 to 2 is treated as the left
        // button.
        static constexpr WPARAM Held[3] = {0x1, 0x2, 0x10};
        const int button = event.button >= 0 && event.button < 3 ? event.button : 0;
        const bool down = event.kind == InputKind::ButtonDown;
        PostMouse(target, down ? Down[button] : Up[button], down ? Held[button] : 0, event);
        break;
    }
    case InputKind::Wheel:
        // The delta goes into the high word of wParam as 16 bits, so -120 becomes 0xFF88 and
        // wParam 0xFF880000. The position stays in screen coordinates rather than going through
        // ClientPoint.
        State.pointer = POINT{event.x, event.y};
        Enqueue(target, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(event.delta)) << 16,
                MAKELPARAM(static_cast<WORD>(event.x), static_cast<WORD>(event.y)));
        break;
    // Activation is sent here, inside whichever call pumped the input.
    case InputKind::Activate:
        Activate(target, event.state, event.minimized);
        break;
    case InputKind::Deactivate:
        Deactivate(event.minimized);
        break;
    case InputKind::Close:
        // Queued like the input that asks for it, so the window goes only
        // when the program dispatches the request, never inside a filtered
        // PeekMessageA in the middle of its start-up.
        Enqueue(target, WM_CLOSE, 0, 0);
        break;
    }
}

// Drains every waiting event before returning; each event may run window procedures through Send.
void PumpInput() {
    InputEvent event;
    while (ActiveBackend().PollInput(event)) {
        Deliver(event);
    }
}

// Looks for a message as PeekMessageA does, after pulling in waiting input.
bool Retrieve(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    // Input is pulled in first, then newMessages is cleared, so WaitMessage afterwards waits only
    // for arrivals newer than this look.
    PumpInput();
    State.newMessages = false;
    for (int i = 0; i < State.count; ++i) {
        if (MatchesFilter(QueueAt(i), window, filterMin, filterMax)) {
            *message = QueueAt(i);
            if (remove) {
                RemoveQueued(i);
            }
            return true;
        }
    }
    const MSG quit{nullptr,
                   WM_QUIT,
                   static_cast<WPARAM>(State.quitCode),
                   0,
                   ActiveBackend().Milliseconds(),
                   State.pointer};
    // WM_QUIT comes last, only for a null or -1 filter, and stays pending when remove is false.
    if (State.quitPosted && (window == nullptr || window == ThreadMessagesOnly) &&
        MatchesFilter(quit, window, filterMin, filterMax)) {
        *message = quit;
        if (remove) {
            State.quitPosted = false;
        }
        return true;
    }
    return false;
}

// Removes the window's messages and keeps the others in order; head stays, count shrinks.
void DropQueuedFor(HWND window) {
    int kept = 0;
    for (int i = 0; i < State.count; ++i) {
        if (QueueAt(i).hwnd != window) {
            QueueAt(kept++) = QueueAt(i);
        }
    }
    State.count = kept;
}

// Returns false for an unknown window or one already being destroyed, so a DestroyWindow call made
// from WM_DESTROY fails rather than recursing. The window is hidden and deactivated before
// WM_DESTROY, so its procedure runs with it already inactive.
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
    // This runs after WM_DESTROY, so messages the procedure posted to the window are dropped too.
    DropQueuedFor(window);
    ActiveBackend().WindowDestroyed(window);
    return true;
}

// What a show command does to visibility and activation; Invalid covers every unlisted command and
// makes ShowWindow fail.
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

// Returns whether the window was visible before the call. Hide clears visibility and deactivates
// the window. Every other effect makes it visible and reports the change to the backend before any
// activation message is sent.
bool Show(HWND window, int command) {
    Window* target = Find(window);
    const ShowEffect effect = EffectOf(command);
    if (target == nullptr || effect == ShowEffect::Invalid) {
        return false;
    }
    const bool wasVisible = target->visible;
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
    // Recorded even when the command does not activate, so InputTarget can fall back to this
    // window.
    State.lastShown = window;
    ActiveBackend().WindowChanged(window, true, rect);
    // Minimizing the active window deactivates it with the minimized flag set.
    if (effect == ShowEffect::Minimize && State.active == window) {
        Deactivate(true);
    }
    // Activation needs the backend's consent. A refused window stays visible but inactive and
    // receives input only as the last shown window while no window is active.
    if ((effect == ShowEffect::Activate || effect == ShowEffect::ActivateMinimized) &&
        State.active != window && ActiveBackend().GrantActivation(window)) {
        Activate(window, WA_ACTIVE, effect == ShowEffect::ActivateMinimized);
    }
    return wasVisible;
}

// A value below 0x10000 is an atom and matches the class with that atom; a larger value is a name,
// compared without regard to case. Returns -1 when nothing matches.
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

}  // namespace

bool IsLiveWindow(HWND window) {
    return Find(window) != nullptr;
}

// Clearing classes and windows restarts handles at 1 and atoms at FirstAtom. The queue is emptied
// by resetting head and count; old slot contents are simply overwritten later.
void ResetMessages() {
    State.classes.clear();
    State.windows.clear();
    State.head = 0;
    State.count = 0;
    State.quitPosted = false;
    State.quitCode = 0;
    State.newMessages = false;
    State.active = nullptr;
    State.lastShown = nullptr;
    State.cursor = ArrowCursor;
    State.pointer = POINT{};
}

}  // namespace platform

using platform::CallReport;
using platform::MessageReport;
using platform::State;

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
    // Returns 0 for a missing procedure or name, an atom given in place of a name, or a name
    // already registered in any case.
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
        windowClass->lpszClassName == nullptr ||
        reinterpret_cast<std::uintptr_t>(windowClass->lpszClassName) < 0x10000 ||
        platform::FindClass(windowClass->lpszClassName) >= 0) {
        return 0;
    }
    State.classes.push_back(platform::WindowClass{windowClass->lpszClassName, windowClass->style,
                                                  windowClass->lpfnWndProc, windowClass->hCursor});
    // The new class's atom, so the second class registered gets 0xC001.
    return static_cast<ATOM>(platform::FirstAtom + State.classes.size() - 1);
}

int GetSystemMetrics(int index) {
    if (const auto result = CallReport("GetSystemMetrics").Int("index", index).InterceptAs<int>()) {
        return *result;
    }
    // Only the primary screen's width and height are known; every other index gives 0.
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
    // A class given as an atom is reported as "#atom" rather than read as a string.
    const bool namedClass = reinterpret_cast<std::uintptr_t>(className) >= 0x10000;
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
    // The parent is only checked to exist; it is not stored.
    if (classIndex < 0 || (parent != nullptr && !platform::IsLiveWindow(parent))) {
        return nullptr;
    }
    const platform::WindowClass& windowClass = State.classes[classIndex];
    // The window starts hidden and inactive, with its rectangle built from position and size.
    State.windows.push_back(
        platform::Window{classIndex, windowClass.proc, RECT{x, y, x + width, y + height}});
    const HWND window = platform::HandleOf(State.windows.size() - 1);
    // WM_CREATE is sent once the handle is already valid. A result of -1 destroys the window,
    // which still gets WM_DESTROY, and creation then fails.
    if (platform::Send(window, WM_CREATE, 0, 0) == -1) {
        platform::Destroy(window);
        return nullptr;
    }
    // WS_VISIBLE shows the window with SW_SHOW, which may also activate it.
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

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto result = MessageReport("DefWindowProcA", window, message, wParam, lParam)
                                .InterceptAs<LRESULT>()) {
        return *result;
    }
    // Unknown or destroyed windows get 0.
    const platform::Window* target = platform::Find(window);
    if (target == nullptr) {
        return 0;
    }
    switch (message) {
    // Default handling of a close destroys the window at once, inside the dispatch of WM_CLOSE.
    case WM_CLOSE:
        platform::Destroy(window);
        return 0;
    case WM_SETCURSOR: {
        // The class cursor, if the class has one, over the client area.
        const HCURSOR cursor = State.classes[target->classIndex].cursor;
        // FALSE means no cursor was set, because the class has no cursor or the pointer is not
        // over the client area.
        if (cursor == nullptr || LOWORD(static_cast<std::uintptr_t>(lParam)) != HTCLIENT) {
            return FALSE;
        }
        State.cursor = cursor;
        platform::ActiveBackend().SetCursorVisible(true);
        return TRUE;
    }
    default:
        return 0;
    }
}

// A null cursor hides the pointer and any other shows it. Returns the previous cursor, which is
// ArrowCursor before any call.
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

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (const auto result = CallReport("PeekMessageA")
                                .Handle("hwnd", window)
                                .Hex("min", filterMin)
                                .Hex("max", filterMax)
                                .Hex("remove", removeFlags)
                                .InterceptAs<BOOL>()) {
        return *result;
    }
    if (message == nullptr) {
        return FALSE;
    }
    // Only PM_REMOVE is read; without it the message stays queued.
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    return platform::Retrieve(message, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax) {
    if (const auto result = CallReport("GetMessageA")
                                .Handle("hwnd", window)
                                .Hex("min", filterMin)
                                .Hex("max", filterMax)
                                .InterceptAs<BOOL>()) {
        return *result;
    }
    // Returns -1 for a missing MSG, or for a filter window that does not exist; null and -1 are
    // filters.
    if (message == nullptr || (window != nullptr && window != platform::ThreadMessagesOnly &&
                               !platform::IsLiveWindow(window))) {
        return -1;
    }
    // Waits in the backend for input until something matches; FALSE only for WM_QUIT.
    while (!platform::Retrieve(message, window, filterMin, filterMax, true)) {
        platform::ActiveBackend().WaitForInput();
    }
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* message) {
    if (const auto result = CallReport("TranslateMessage")
                                .Hex("message", message != nullptr ? message->message : 0)
                                .InterceptAs<BOOL>()) {
        return *result;
    }
    // Key messages would be turned into WM_CHAR; no window of ours reads
    // characters, so none are made.
    if (message == nullptr) {
        return FALSE;
    }
    // Key messages report TRUE without anything being queued.
    switch (message->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT DispatchMessageA(const MSG* message) {
    const MSG shown = message != nullptr ? *message : MSG{};
    if (const auto result =
            MessageReport("DispatchMessageA", shown.hwnd, shown.message, shown.wParam, shown.lParam)
                .InterceptAs<LRESULT>()) {
        return *result;
    }
    if (message == nullptr) {
        return 0;
    }
    // Thread messages have no window, so Send finds no procedure and this returns 0.
    return platform::Send(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WaitMessage() {
    if (const auto result = CallReport("WaitMessage").InterceptAs<BOOL>()) {
        return *result;
    }
    for (;;) {
        platform::PumpInput();
        // Set by anything queued, sent or delivered since the last look; Retrieve clears it.
        if (State.newMessages) {
            State.newMessages = false;
            return TRUE;
        }
        platform::ActiveBackend().WaitForInput();
    }
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto result =
            MessageReport("PostMessageA", window, message, wParam, lParam).InterceptAs<BOOL>()) {
        return *result;
    }
    // A null window posts a thread message; a dead window or a full queue fails.
    if (window != nullptr && !platform::IsLiveWindow(window)) {
        return FALSE;
    }
    return platform::Enqueue(window, message, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    // The override is ignored; a later call replaces the exit code, and only one WM_QUIT is
    // produced.
    CallReport("PostQuitMessage").Int("exitCode", exitCode).Intercept();
    State.quitPosted = true;
    State.quitCode = exitCode;
    State.newMessages = true;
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
    // Null text is shown as empty and a null caption as "Error"; the backend's answer is the
    // result.
    return platform::ActiveBackend().ShowMessageBox(owner, text != nullptr ? text : "",
                                                    caption != nullptr ? caption : "Error", type);
}
