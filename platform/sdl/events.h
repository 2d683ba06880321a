// SDL's events turned into the input the core delivers to the program's
// windows, and the events that concern the devices' screens (a reset
// renderer, a window to draw again, the handed-over window destroyed) or the
// whole program (the display gone).
#pragma once

#include <SDL.h>

#include <vector>

#include "platform/core/backend.h"
#include "platform/sdl/devices.h"
#include "platform/sdl/monitors.h"

struct SDL_SysWMmsg;

namespace platform::sdl {

class EventTranslator {
public:
    EventTranslator(Devices& devices, const std::vector<MonitorEntry>& monitors)
        : devices_(devices), monitors_(monitors) {}

    // The next input event, without blocking; false when none waits.
    bool Poll(InputEvent& event);
    // The program was told that it is active.
    void Activated() { active_ = true; }

private:
    bool Translate(const SDL_Event& happened, InputEvent& event);
    bool ScreenPoint(Uint32 windowId, int x, int y, InputEvent& event);
    bool MovedTo(const SDL_MouseMotionEvent& motion, InputEvent& event);
    bool Button(const SDL_MouseButtonEvent& button, InputEvent& event);
    bool Wheel(const SDL_MouseWheelEvent& wheel, InputEvent& event);
    bool WindowEvent(const SDL_WindowEvent& change, InputEvent& event);
    void Repaint(SDL_Window* window);
    void Destroyed(const SDL_SysWMmsg* message);
    void EndIfDisplayLost();
    bool AskToCloseOnceGone(InputEvent& event);
    void FollowLayout();
    bool PointerSettling() const;

    Devices& devices_;
    const std::vector<MonitorEntry>& monitors_;
    bool active_ = false;      // what the program was last told
    bool closeAsked_ = false;  // a gone window was reported as a request to close
    int pointerX_ = 0;
    int pointerY_ = 0;
    std::vector<LayoutMonitor> layout_;  // the monitors as last read
    bool layoutKnown_ = false;
    Uint64 layoutChangedAt_ = 0;  // when the layout last changed during the run
};

}  // namespace platform::sdl
