// The thread's message queue, as the window registry and the input need
// it.
#pragma once

#include "platform/core/internal.h"

namespace platform {

// Queues a message, stamped with the time and the pointer's position; false
// when the queue is full.
bool Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Wakes WaitMessage: something was delivered, sent or queued.
void NoteNewMessages();
// Where the pointer is, for the messages queued from now on.
void MovePointer(POINT pointer);
// Drops every queued message for a window that is being destroyed.
void DropQueuedFor(HWND window);

}  // namespace platform
