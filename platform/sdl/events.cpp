#include "platform/sdl/events.h"

#include "platform/sdl/desktop.h"
#include "platform/sdl/display_loss.h"
#include "platform/sdl/keys.h"

namespace platform::sdl {

bool EventTranslator::Poll(InputEvent& event) {
    FollowLayout();
    devices_.HoldInput();
    PumpEvents(devices_.AnyWindow());
    SDL_Event happened;
    while (SDL_PeepEvents(&happened, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (Translate(happened, event)) {
            return true;
        }
    }
    return AskToCloseOnceGone(event);
}

bool EventTranslator::Translate(const SDL_Event& happened, InputEvent& event) {
    switch (happened.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        event = KeyEvent(happened.key);
        return true;
    case SDL_MOUSEMOTION:
        // The display server moves the pointer off a monitor that goes away;
        // that is no move of the user's.
        FollowLayout();
        if (PointerSettling()) {
            return false;
        }
        event = InputEvent{};
        event.kind = InputKind::MouseMove;
        return MovedTo(happened.motion, event);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return Button(happened.button, event);
    case SDL_MOUSEWHEEL:
        return Wheel(happened.wheel, event);
    case SDL_WINDOWEVENT:
        return WindowEvent(happened.window, event);
    case SDL_SYSWMEVENT:
        Destroyed(happened.syswm.msg);
        return false;
    case SDL_QUIT:
        EndIfDisplayLost();
        return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        devices_.ForEachScreen([](Screen& screen) { screen.MarkLost(); });
        return false;
    default:
        return false;
    }
}

// A point in a window, in the program's screen coordinates: the primary
// monitor's top-left corner is (0, 0); the handed-over window is the whole
// screen.
bool EventTranslator::ScreenPoint(Uint32 windowId, int x, int y, InputEvent& event) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (window == nullptr) {
        return false;
    }
    int left = 0;
    int top = 0;
    if (window != devices_.foreign()) {
        SDL_GetWindowPosition(window, &left, &top);
        left -= monitors_[0].bounds.x;
        top -= monitors_[0].bounds.y;
    }
    event.x = left + x;
    event.y = top + y;
    pointerX_ = event.x;
    pointerY_ = event.y;
    return true;
}

// SDL keeps a pointer outside a window at the window's edge, as it reports
// it when a grab moves the pointer's events to another of our windows:
// where the desktop tells, the position is the pointer's own.
bool EventTranslator::MovedTo(const SDL_MouseMotionEvent& motion, InputEvent& event) {
    if (!ScreenPoint(motion.windowID, motion.x, motion.y, event)) {
        return false;
    }
    SDL_Window* window = SDL_GetWindowFromID(motion.windowID);
    int x = 0;
    int y = 0;
    if (window != devices_.foreign() && PointerOnDesktop(window, x, y)) {
        event.x = pointerX_ = x - monitors_[0].bounds.x;
        event.y = pointerY_ = y - monitors_[0].bounds.y;
    }
    return true;
}

bool EventTranslator::Button(const SDL_MouseButtonEvent& button, InputEvent& event) {
    event = InputEvent{};
    event.kind = button.type == SDL_MOUSEBUTTONDOWN ? InputKind::ButtonDown : InputKind::ButtonUp;
    switch (button.button) {
    case SDL_BUTTON_LEFT:
        event.button = 0;
        break;
    case SDL_BUTTON_RIGHT:
        event.button = 1;
        break;
    case SDL_BUTTON_MIDDLE:
        event.button = 2;
        break;
    default:
        return false;
    }
    return ScreenPoint(button.windowID, button.x, button.y, event);
}

bool EventTranslator::Wheel(const SDL_MouseWheelEvent& wheel, InputEvent& event) {
    event = InputEvent{};
    event.kind = InputKind::Wheel;
    const int turns = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    event.delta = turns * 120;
    event.x = pointerX_;
    event.y = pointerY_;
    return turns != 0;
}

// Focus moving between our own windows leaves the program active.
bool EventTranslator::WindowEvent(const SDL_WindowEvent& change, InputEvent& event) {
    event = InputEvent{};
    switch (change.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (active_) {
            return false;
        }
        active_ = true;
        event.kind = InputKind::Activate;
        event.state = WA_ACTIVE;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // While we hold the input, the window manager moving the focus
        // elsewhere takes nothing from us.
        if (!active_ || SDL_GetKeyboardFocus() != nullptr || InputHeld()) {
            return false;
        }
        active_ = false;
        event.kind = InputKind::Deactivate;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        event.kind = InputKind::Close;
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        Repaint(SDL_GetWindowFromID(change.windowID));
        return false;
    default:
        return false;
    }
}

void EventTranslator::FollowLayout() {
    const bool changed = DesktopMonitorsChanged(layout_);
    if (changed && layoutKnown_) {
        layoutChangedAt_ = SDL_GetTicks64();
    }
    layoutKnown_ = layoutKnown_ || changed;
    if (layoutKnown_ && (changed || devices_.Taken())) {
        devices_.Follow(layout_);
    }
}

// Pointer moves for this long after the layout changed are the server's.
bool EventTranslator::PointerSettling() const {
    constexpr Uint64 SettleMilliseconds = 500;
    return layoutChangedAt_ != 0 && SDL_GetTicks64() - layoutChangedAt_ < SettleMilliseconds;
}

void EventTranslator::Repaint(SDL_Window* window) {
    devices_.ForEachScreen([window](Screen& screen) {
        if (window != nullptr && screen.window() == window) {
            screen.Repaint();
        }
    });
}

void EventTranslator::Destroyed(const SDL_SysWMmsg* message) {
    SDL_Window* foreign = devices_.foreign();
    if (message == nullptr || foreign == nullptr || !SaysDestroyed(*message, foreign)) {
        return;
    }
    devices_.ForEachScreen([foreign](Screen& screen) {
        if (screen.window() == foreign) {
            screen.MarkGone();
        }
    });
}

// SDL asks to quit when its connection to a Wayland compositor fails, and
// would go on failing at every later poll without waiting. The other reason,
// the last window closed, has been reported as a request to close it.
void EventTranslator::EndIfDisplayLost() {
    SDL_Window* window = nullptr;
    devices_.ForEachScreen([&window](const Screen& screen) {
        if (window == nullptr) {
            window = screen.window();
        }
    });
    if (DisplayConnectionFailed(window)) {
        EndForLostDisplay();
    }
}

// A window that its owner destroyed ends the program as a request to close
// it would, once, and quietly.
bool EventTranslator::AskToCloseOnceGone(InputEvent& event) {
    if (closeAsked_) {
        return false;
    }
    bool gone = false;
    devices_.ForEachScreen([&gone](const Screen& screen) { gone = gone || screen.WindowGone(); });
    if (!gone) {
        return false;
    }
    closeAsked_ = true;
    event = InputEvent{};
    event.kind = InputKind::Close;
    return true;
}

}  // namespace platform::sdl
