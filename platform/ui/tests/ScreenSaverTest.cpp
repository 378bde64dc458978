// The screen-saver request: without a reachable session bus the desktop's
// inhibitor says no and holds nothing; the fake records what was asked.

#include "platform/ui/ScreenSaver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ScreenSaver, WithoutASessionBusNothingIsHeld)
{
    // The bus connection is made on first use: point it at a socket that
    // does not exist.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zem-test-bus", 1);
    auto inhibitor = CreateDesktopScreenSaverInhibitor();
    EXPECT_FALSE(inhibitor->Inhibit("ZEM-C", "live video"));
    EXPECT_FALSE(inhibitor->IsInhibited());
    inhibitor->Release();
    EXPECT_FALSE(inhibitor->IsInhibited());
}

TEST(ScreenSaver, TheFakeRecordsOneRequestAtATime)
{
    CFakeScreenSaverInhibitor fake;
    fake.Release();
    EXPECT_TRUE(fake.Inhibit("ZEM-C", "live video"));
    EXPECT_TRUE(fake.Inhibit("ZEM-C", "live video"));
    EXPECT_TRUE(fake.IsInhibited());
    fake.Release();
    fake.Release();
    EXPECT_FALSE(fake.IsInhibited());
    EXPECT_EQ(fake.Log(), "inhibit ZEM-C\nrelease\n");
}

} // namespace
