// The thread's message queue.
//
// One queue holds posted messages and the input the backend reports, in
// arrival order; the quit request is a flag, so WM_QUIT comes out only when
// nothing else matches. Looking into the queue (PeekMessageA, GetMessageA,
// WaitMessage) first pulls in the input that waits.
#include "platform/core/message_queue.h"

#include "platform/core/input_messages.h"
#include "platform/core/window_registry.h"

namespace platform {

namespace {

// Posted messages beyond this are refused, as the platform refuses them once
// a thread's queue is full.
constexpr int QueueCapacity = 1024;

// State of the single queue: a ring of QueueCapacity slots whose live entries start at head and
// run for count slots, wrapping at the end. The quit request is kept apart from the ring, together
// with the code that WM_QUIT will carry.
struct QueueState {
    MSG queue[QueueCapacity] = {};
    int head = 0;
    int count = 0;
    bool quitPosted = false;
    int quitCode = 0;
    bool newMessages = false;  // something arrived since the last look
    // The last pointer position reported; it is stamped into every message queued after it and
    // into WM_QUIT.
    POINT pointer{};
};

// ResetMessageQueue replaces this with a fresh QueueState, which empties the queue and drops any
// pending quit request.
QueueState State;

// The special window filter that selects only thread messages.
HWND const ThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// A null window matches every message, while the value -1 matches only thread messages, whose hwnd
// is null. When both bounds are zero every message number passes; otherwise the range is
// inclusive, so min WM_KEYDOWN and max WM_KEYUP let through those two and whatever lies between.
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

// Entry i counts from the oldest; with head 1020, entry 6 is slot (1020 + 6) % 1024 = 2.
MSG& QueueAt(int i) {
    return State.queue[(State.head + i) % QueueCapacity];
}

// The entries before i each move one slot later, which overwrites entry i, and then head steps
// past the emptied oldest slot, so order is kept. Removing B from A B C puts A into B's slot and
// the queue reads A C. Removing the oldest entry moves nothing.
void RemoveQueued(int i) {
    for (int j = i; j > 0; --j) {
        QueueAt(j) = QueueAt(j - 1);
    }
    State.head = (State.head + 1) % QueueCapacity;
    --State.count;
}

// WM_QUIT, when it was posted and the filter lets it through.
bool RetrieveQuit(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    const MSG quit{nullptr,
                   WM_QUIT,
                   static_cast<WPARAM>(State.quitCode),
                   0,
                   ActiveBackend().Milliseconds(),
                   State.pointer};
    // WM_QUIT belongs to no window, so a filter on a real window never yields it. With remove
    // false it stays pending, as a peek must leave it.
    if (!State.quitPosted || (window != nullptr && window != ThreadMessagesOnly) ||
        !MatchesFilter(quit, window, filterMin, filterMax)) {
        return false;
    }
    *message = quit;
    if (remove) {
        State.quitPosted = false;
    }
    return true;
}

// Looks for a message as PeekMessageA does, after pulling in waiting input.
bool Retrieve(MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    // Input is pulled in first so this look sees it. newMessages is cleared afterwards, so a later
    // WaitMessage waits for arrivals newer than this look, including any input this pull just
    // queued.
    PumpInput();
    State.newMessages = false;
    // Oldest first: the first match in arrival order wins.
    for (int i = 0; i < State.count; ++i) {
        if (MatchesFilter(QueueAt(i), window, filterMin, filterMax)) {
            *message = QueueAt(i);
            if (remove) {
                RemoveQueued(i);
            }
            return true;
        }
    }
    // WM_QUIT is tried only when no queued message matches, so everything posted before or after
    // PostQuitMessage comes out ahead of it.
    return RetrieveQuit(message, window, filterMin, filterMax, remove);
}

}  // namespace

// Fails only when all 1024 slots are taken; the message goes into the slot just past the newest.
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

void NoteNewMessages() {
    State.newMessages = true;
}

void MovePointer(POINT pointer) {
    State.pointer = pointer;
}

// Kept entries move down, in order, to the next free position counted from the oldest. count
// shrinks to the number kept; head does not move.
void DropQueuedFor(HWND window) {
    int kept = 0;
    for (int i = 0; i < State.count; ++i) {
        if (QueueAt(i).hwnd != window) {
            QueueAt(kept++) = QueueAt(i);
        }
    }
    State.count = kept;
}

void ResetMessageQueue() {
    State = QueueState{};
}

}  // namespace platform

using platform::CallReport;
using platform::State;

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
    // Other bits of removeFlags are ignored; without PM_REMOVE the message stays in the queue.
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
    // Returns -1 for a missing MSG, or for a filter window that was never created or has been
    // destroyed; null and -1 are filters, not windows.
    if (message == nullptr || (window != nullptr && window != platform::ThreadMessagesOnly &&
                               !platform::IsLiveWindow(window))) {
        return -1;
    }
    // Each wait ends when the backend has input, which the next Retrieve pulls in before looking
    // again.
    while (!platform::Retrieve(message, window, filterMin, filterMax, true)) {
        platform::ActiveBackend().WaitForInput();
    }
    // FALSE only for WM_QUIT, which this call removes, so a following call waits again.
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
    // The four key messages report TRUE, as if translated, though nothing is queued.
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
    // A null MSG is reported as an empty message.
    const MSG shown = message != nullptr ? *message : MSG{};
    if (const auto result = CallReport("DispatchMessageA")
                                .Message(shown.hwnd, shown.message, shown.wParam, shown.lParam)
                                .InterceptAs<LRESULT>()) {
        return *result;
    }
    if (message == nullptr) {
        return 0;
    }
    // A thread message, or one for a destroyed window, reaches no procedure and gives 0.
    return platform::Send(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL WaitMessage() {
    if (const auto result = CallReport("WaitMessage").InterceptAs<BOOL>()) {
        return *result;
    }
    // Returns only when something arrived since the last PeekMessageA or GetMessageA; messages
    // already in the queue at that look do not wake it again.
    for (;;) {
        platform::PumpInput();
        if (State.newMessages) {
            State.newMessages = false;
            return TRUE;
        }
        platform::ActiveBackend().WaitForInput();
    }
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto result = CallReport("PostMessageA")
                                .Message(window, message, wParam, lParam)
                                .InterceptAs<BOOL>()) {
        return *result;
    }
    // A null window posts a thread message, which only a null or -1 filter retrieves; a dead
    // window or a full queue fails.
    if (window != nullptr && !platform::IsLiveWindow(window)) {
        return FALSE;
    }
    return platform::Enqueue(window, message, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    // The backend's override is ignored and the request is recorded anyway. A second call replaces
    // the code, and only one WM_QUIT comes out.
    CallReport("PostQuitMessage").Int("exitCode", exitCode).Intercept();
    State.quitPosted = true;
    State.quitCode = exitCode;
    State.newMessages = true;
}
