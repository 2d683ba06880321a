// The backend's input turned into window messages: keys and the pointer
// become queued WM_* messages for the input target; activation is sent to
// the window at once, from inside the call that pulled the input
// (PeekMessageA, GetMessageA, WaitMessage).
#include "platform/core/input_messages.h"

#include "platform/core/message_queue.h"
#include "platform/core/window_registry.h"

namespace platform {

namespace {

constexpr LPARAM KeyDownBits(bool repeat) {
    return 1 | (repeat ? (LPARAM{1} << 30) : 0);
}
constexpr LPARAM KeyUpBits = 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31);
constexpr LPARAM AltBit = LPARAM{1} << 29;

void QueueKey(HWND target, const InputEvent& event) {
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
    default:  // InputKind::SysKeyUp
        Enqueue(target, WM_SYSKEYUP, key, KeyUpBits | AltBit);
        break;
    }
}

// The window is asked for the pointer's shape first, as the pointer moves
// or clicks over it.
void QueueMouse(HWND target, UINT message, WPARAM wParam, const InputEvent& event) {
    MovePointer(POINT{event.x, event.y});
    Send(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
         MAKELPARAM(HTCLIENT, static_cast<WORD>(message)));
    Enqueue(target, message, wParam, ClientPoint(target, event.x, event.y));
}

void QueueButton(HWND target, const InputEvent& event) {
    static constexpr UINT Down[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT Up[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr WPARAM Held[3] = {0x1, 0x2, 0x10};
    const int button = event.button >= 0 && event.button < 3 ? event.button : 0;
    const bool down = event.kind == InputKind::ButtonDown;
    QueueMouse(target, down ? Down[button] : Up[button], down ? Held[button] : 0, event);
}

// The wheel's position is in screen coordinates.
void QueueWheel(HWND target, const InputEvent& event) {
    MovePointer(POINT{event.x, event.y});
    Enqueue(target, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(event.delta)) << 16,
            MAKELPARAM(static_cast<WORD>(event.x), static_cast<WORD>(event.y)));
}

void Deliver(const InputEvent& event) {
    const HWND target = InputTarget();
    if (target == nullptr) {
        return;
    }
    // Anything delivered, sent or queued, wakes WaitMessage: an activation
    // alone must let the program start drawing.
    NoteNewMessages();
    switch (event.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp:
    case InputKind::SysKeyDown:
    case InputKind::SysKeyUp:
        QueueKey(target, event);
        break;
    case InputKind::MouseMove:
        QueueMouse(target, WM_MOUSEMOVE, 0, event);
        break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
        QueueButton(target, event);
        break;
    case InputKind::Wheel:
        QueueWheel(target, event);
        break;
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

}  // namespace

void PumpInput() {
    InputEvent event;
    while (ActiveBackend().PollInput(event)) {
        Deliver(event);
    }
}

}  // namespace platform
