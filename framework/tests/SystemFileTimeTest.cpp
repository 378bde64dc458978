#include "framework/SystemFileTime.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

#include <ctime>

// The scheduler's clock is UTC in FILETIME units: seconds since 1970 scaled
// and moved to 1601.
TEST(SystemFileTimeTest, IsUtcInHundredsOfNanosecondsSince1601)
{
    const INT64 before = static_cast<INT64>(std::time(nullptr)) * 10'000'000 + kFileTimeUnixEpoch;
    const INT64 now = GetSystemFileTime();
    const INT64 after = static_cast<INT64>(std::time(nullptr) + 1) * 10'000'000 + kFileTimeUnixEpoch;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_EQ(kFileTimeUnitsPerMs, 10'000);
}
