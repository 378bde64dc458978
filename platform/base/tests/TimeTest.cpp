/*
 * Checks the calendar conversions in both directions against fixed instants, the refusal of
 * impossible dates, local time under a named zone, and the tick counter.
 */
#include "platform/base/Time.h"

#include <gtest/gtest.h>

TEST(Time, FileTimeSystemTimeTable)
{
    // The third SYSTEMTIME value is the weekday and the fourth the day: {2000, 2, 2, 29} is
    // Tuesday 29 February. The 1234 ms added in that row become second 1 and 234 ms.
    struct Case {
        ULONGLONG ft;
        SYSTEMTIME st;
    } cases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {kFileTimeUnixEpoch, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {kFileTimeUnixEpoch + 951782400ull * 10000000ull + 1234 * 10000, {2000, 2, 2, 29, 0, 0, 1, 234}},
        {kFileTimeUnixEpoch + 4102444799ull * 10000000ull, {2099, 12, 4, 31, 23, 59, 59, 0}},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st{};
        FILETIME ft = U64ToFileTime(c.ft);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.st.wYear);
        EXPECT_EQ(st.wMonth, c.st.wMonth);
        EXPECT_EQ(st.wDay, c.st.wDay);
        EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek) << c.st.wYear;
        EXPECT_EQ(st.wHour, c.st.wHour);
        EXPECT_EQ(st.wSecond, c.st.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &back));
        EXPECT_EQ(FileTimeToU64(back), c.ft);
    }
}

TEST(Time, InvalidSystemTimeRefused)
{
    FILETIME ft;
    SYSTEMTIME feb30{2001, 2, 0, 30, 0, 0, 0, 0};
    SYSTEMTIME hour24{2001, 1, 0, 1, 24, 0, 0, 0};
    EXPECT_FALSE(SystemTimeToFileTime(&feb30, &ft));
    EXPECT_FALSE(SystemTimeToFileTime(&hour24, &ft));
}

TEST(Time, LocalConversionRoundTripsUnderTz)
{
    setenv("TZ", "Europe/Berlin", 1);
    // localtime_r need not reread TZ by itself, so tzset follows each change of the variable.
    tzset();
    SYSTEMTIME summer{2024, 7, 0, 1, 12, 0, 0, 0};
    FILETIME utc, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(&summer, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // Berlin is two hours ahead in July: 12:00 UTC becomes 14:00 local.
    EXPECT_EQ(FileTimeToU64(local) - FileTimeToU64(utc), 2ull * 3600 * 10000000ull);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(FileTimeToU64(back), FileTimeToU64(utc));
    unsetenv("TZ");
    tzset();
}

TEST(Time, TickCountIsMonotonic)
{
    const ULONGLONG a = GetTickCount64();
    Sleep(2);
    // Both readings are cut to whole milliseconds, and the sleep lasts at least 2 ms.
    EXPECT_GE(GetTickCount64(), a + 1);

}
