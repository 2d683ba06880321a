#include "platform/sdl/connection_wait.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "platform/sdl/refresh_clock.h"

namespace platform::sdl {

namespace {

enum class Seen { Used, Nothing, Data };

struct Watched {
    int socket = -1;
    Seen seen = Seen::Used;
};

// A fixed table: the wait runs every frame and allocates nothing.
constexpr int MaxWatched = 8;
Watched Connections[MaxWatched];

Watched* Find(int socket) {
    for (Watched& connection : Connections) {
        if (connection.socket == socket && socket >= 0) {
            return &connection;
        }
    }
    return nullptr;
}

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

}  // namespace

void WatchConnection(int socket) {
    if (socket < 0 || Find(socket) != nullptr) {
        return;
    }
    for (Watched& connection : Connections) {
        if (connection.socket < 0) {
            connection = Watched{socket, Seen::Used};
            return;
        }
    }
}

void ForgetConnection(int socket) {
    if (Watched* connection = Find(socket)) {
        *connection = Watched{};
    }
}

// Data stays readable until it is read, so a connection that received some
// is left out of the rest of the wait rather than waking it again at once.
void WaitAndWatch(std::int64_t time) {
    pollfd sockets[MaxWatched];
    Watched* owners[MaxWatched];
    for (Watched& connection : Connections) {
        if (connection.socket >= 0 && connection.seen != Seen::Data) {
            connection.seen = Seen::Nothing;
        }
    }
    for (;;) {
        const std::int64_t left = time - MonotonicNow();
        if (left <= 0) {
            return;
        }
        int count = 0;
        for (Watched& connection : Connections) {
            if (connection.socket >= 0 && connection.seen == Seen::Nothing) {
                sockets[count] = pollfd{connection.socket, POLLIN, 0};
                owners[count++] = &connection;
            }
        }
        const timespec timeout{static_cast<time_t>(left / NanosecondsPerSecond),
                               static_cast<long>(left % NanosecondsPerSecond)};
        const int ready = ppoll(sockets, static_cast<nfds_t>(count), &timeout, nullptr);
        if (ready < 0 && errno != EINTR) {
            SleepUntil(time);
            return;
        }
        if (ready <= 0) {
            continue;  // the time came, or a signal interrupted the wait
        }
        for (int i = 0; i < count; ++i) {
            if (sockets[i].revents != 0) {
                owners[i]->seen = Seen::Data;
            }
        }
    }
}

bool MayHaveData(int socket) {
    const Watched* connection = Find(socket);
    return connection == nullptr || connection->seen != Seen::Nothing;
}

void ConnectionUsed(int socket) {
    if (Watched* connection = Find(socket)) {
        connection->seen = Seen::Used;
    }
}

}  // namespace platform::sdl
