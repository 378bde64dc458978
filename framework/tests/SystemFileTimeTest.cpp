#include "framework/SystemFileTime.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <time.h>

// The scheduler's clock is UTC in FILETIME units: seconds since 1970 scaled
// and moved to 1601. The bounds are read from the same real-time clock:
// std::time() reads a coarse copy of it that can lag a few milliseconds
// behind, so just after a second turns it may still give the last one.
TEST(SystemFileTimeTest, IsUtcInHundredsOfNanosecondsSince1601)
{
    const auto unitsNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return static_cast<INT64>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100 + kFileTimeUnixEpoch;
    };
    const INT64 before = unitsNow();
    const INT64 now = GetSystemFileTime();
    const INT64 after = unitsNow();
    EXPECT_GE(now, before - 10'000) << "within a millisecond of the clock read before";
    EXPECT_LE(now, after + 10'000) << "within a millisecond of the clock read after";
    EXPECT_EQ(kFileTimeUnitsPerMs, 10'000);
}
