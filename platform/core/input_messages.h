// The backend's input turned into window messages.
#pragma once

namespace platform {

// Delivers every input event the backend has waiting: key and mouse input
// is queued for the input target, activation is sent at once.
void PumpInput();

}  // namespace platform
