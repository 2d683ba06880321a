// The wait between frames, which also watches the display connections that
// are read every frame (SDL's, and the one that follows the monitors): it
// notes which of them the server wrote to meanwhile, so that each is read
// only then, instead of every frame with nothing to read.
//
// A connection is in one of three states: a wait saw data on it; a wait saw
// none; or it was used (read, or a request answered) since the last wait,
// so that something may wait in the client's queues. Only the second
// answers "nothing to read".
#pragma once

#include <cstdint>

namespace platform::sdl {

// Watches the connection's socket from the next wait on (at most eight).
void WatchConnection(int socket);
void ForgetConnection(int socket);

// Sleeps, without spinning, until the monotonic clock reaches the time,
// noting the watched connections that receive data meanwhile.
void WaitAndWatch(std::int64_t time);

// False only when the last wait saw nothing arrive on the connection and it
// was not used since; an unwatched connection may always have data.
bool MayHaveData(int socket);

// The connection was read, or a request on it was answered: whatever is
// queued is looked at before the next wait.
void ConnectionUsed(int socket);

}  // namespace platform::sdl
