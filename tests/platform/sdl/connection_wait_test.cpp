// The wait between frames and what it tells of the connections it watches:
// a connection counts as quiet only when a wait saw nothing arrive on it and
// nothing used it since; a connection with data stays readable until read.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/sdl/connection_wait.h"
#include "platform/sdl/refresh_clock.h"

namespace platform::sdl {
namespace {

constexpr std::int64_t Millisecond = 1'000'000;

// Two ends of a local socket: the near one is watched like a display
// connection, the far one plays the server.
class ConnectionWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, ends_), 0);
        WatchConnection(ends_[0]);
    }
    void TearDown() override {
        ForgetConnection(ends_[0]);
        close(ends_[0]);
        close(ends_[1]);
    }
    void ServerWrites() { ASSERT_EQ(write(ends_[1], "x", 1), 1); }
    void ClientReads() {
        char byte = 0;
        ASSERT_EQ(read(ends_[0], &byte, 1), 1);
        ConnectionUsed(ends_[0]);
    }
    void WaitBriefly() { WaitAndWatch(MonotonicNow() + Millisecond); }
    int near() const { return ends_[0]; }

private:
    int ends_[2] = {-1, -1};
};

TEST_F(ConnectionWait, QuietOnlyAfterAWaitThatSawNothing) {
    EXPECT_TRUE(MayHaveData(near())) << "never waited on";
    WaitBriefly();
    EXPECT_FALSE(MayHaveData(near()));
    ConnectionUsed(near());
    EXPECT_TRUE(MayHaveData(near())) << "a request was answered meanwhile";
    WaitBriefly();
    EXPECT_FALSE(MayHaveData(near()));
}

TEST_F(ConnectionWait, DataSeenByTheWaitStaysUntilRead) {
    WaitBriefly();
    ServerWrites();
    WaitBriefly();
    EXPECT_TRUE(MayHaveData(near()));
    WaitBriefly();
    EXPECT_TRUE(MayHaveData(near())) << "still unread";
    ClientReads();
    WaitBriefly();
    EXPECT_FALSE(MayHaveData(near()));
}

TEST_F(ConnectionWait, DataDoesNotEndTheWaitEarly) {
    ServerWrites();
    const std::int64_t until = MonotonicNow() + 20 * Millisecond;
    WaitAndWatch(until);
    EXPECT_GE(MonotonicNow(), until);
    EXPECT_TRUE(MayHaveData(near()));
}

TEST_F(ConnectionWait, UnwatchedConnectionsMayAlwaysHaveData) {
    ForgetConnection(near());
    WaitBriefly();
    EXPECT_TRUE(MayHaveData(near()));
    WatchConnection(near());
}

}  // namespace
}  // namespace platform::sdl
