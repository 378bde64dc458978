// The thread's key state: set by the key event's handler, read as Windows'
// GetKeyState (negative while down), per thread.

#include "platform/msg/KeyState.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KeyStateTest, KeysReadDownOnlyWhileSetAndOnlyOnTheirThread)
{
    ClearKeyState();
    EXPECT_EQ(GetKeyState(0x10), 0);
    SetKeyState(0x10, true);
    SetKeyState(0x11, true);
    EXPECT_LT(GetKeyState(0x10), 0);
    EXPECT_LT(GetKeyState(0x11), 0);
    EXPECT_EQ(GetKeyState(0x12), 0);
    std::thread other([] { EXPECT_EQ(GetKeyState(0x10), 0) << "another thread's keys"; });
    other.join();
    SetKeyState(0x10, false);
    EXPECT_EQ(GetKeyState(0x10), 0);
    // Codes outside 0..255 are never down.
    SetKeyState(256, true);
    SetKeyState(-1, true);
    EXPECT_EQ(GetKeyState(256), 0);
    EXPECT_EQ(GetKeyState(-1), 0);
    ClearKeyState();
    EXPECT_EQ(GetKeyState(0x11), 0);
}

} // namespace
