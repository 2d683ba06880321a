/*
 * Resets the platform's window, message-queue and DirectDraw state through one entry point, in
 * that order.
 */
#include "platform/core/core.h"

#include "platform/core/internal.h"

namespace platform {

void ResetPlatformState() {
    ResetWindows();
    ResetMessageQueue();
    ResetDirectDraw();
}

}  // namespace platform
