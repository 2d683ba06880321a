// The window registry, as the message queue and the input need it: windows
// by handle, sending a message to a window's procedure, and activation.
#pragma once

#include "platform/core/internal.h"

namespace platform {

// Runs the window's procedure at once, reporting it as "WindowProc"; 0 for
// a window that is gone.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The active window changes, with WM_ACTIVATE sent to the window that loses
// and the window that gains the activation.
void Activate(HWND window, WORD state, bool minimized);
void Deactivate(bool minimized);

// Input goes to the active window, or else to the window shown last; null
// when there is neither.
HWND InputTarget();

// A point in screen coordinates, relative to the window's top-left corner,
// packed as a mouse message's lParam.
LPARAM ClientPoint(HWND window, int x, int y);

}  // namespace platform
