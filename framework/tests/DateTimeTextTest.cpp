/*
 * Checks how times become text under the process-wide date and time codes, and what happens when
 * the time, the fields or the buffer are no good. The tests set a code, format one fixed moment
 * and compare the text; the fixture puts both codes back to 0 afterwards, so a test that sets none
 * sees the defaults. Failure shows as an empty text, a zero time or a false result, never as a
 * partial date.
 */
#include "framework/DateTimeText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Restores the process-wide codes after each case.
class DateTimeText : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetDateFormatCode(0);
        SetTimeFormatCode(0);
    }
    // Day, month and hour all differ, so swapped fields show up in the text, and the hour is past
    // noon to tell the two clock styles apart.
    const ULONGLONG m_time = MakeFileTime(2016, 3, 5, 14, 7, 9, 250);
};

TEST_F(DateTimeText, DateTextPerDateCode)
{
    // Code 7 has no format of its own and falls back to that of code 0.
    struct Case {
        int code;
        const char* date;
        const char* month;
    } cases[] = {
        {0, "03.05.2016", "03/2016"}, {1, "05.03.2016", "03/2016"},
        {2, "2016.03.05", "2016/03"}, {7, "03.05.2016", "03/2016"},
    };
    for (const Case& c : cases) {
        SetDateFormatCode(c.code);
        EXPECT_EQ(FormatFileTimeDate(m_time), c.date) << c.code;
        // The last argument picks the kind of label: 1 gives month and year in the order and with
        // the separator of the date code.
        EXPECT_EQ(FormatDateTimeLabel(2016, 3, 5, 14, 7, 9, 1), c.month) << c.code;
    }
}

TEST_F(DateTimeText, ClockTextPerTimeCode)
{
    struct Case {
        int code;
        const char* clock;
        const char* hour;
    } cases[] = {
        {0, "02:07:09 PM", "02PM"},
        {1, "14:07:09", "14"},
        {3, "02:07:09 PM", "02PM"},
    };
    for (const Case& c : cases) {
        SetTimeFormatCode(c.code);
        EXPECT_EQ(FormatFileTimeClock(m_time), c.clock) << c.code;
        // Kind 0 gives the hour alone, with AM or PM attached when the clock has twelve hours.
        EXPECT_EQ(FormatDateTimeLabel(2016, 3, 5, 14, 7, 9, 0), c.hour) << c.code;
    }
}

TEST_F(DateTimeText, TwelveHourClockAroundMidnightAndNoon)
{
    // Hours 0 and 12 both read as 12; a plain remainder by 12 would print 00.
    EXPECT_EQ(FormatFileTimeClock(MakeFileTime(2016, 3, 5, 0, 0, 1, 0)), "12:00:01 AM");
    EXPECT_EQ(FormatFileTimeClock(MakeFileTime(2016, 3, 5, 12, 30, 0, 0)), "12:30:00 PM");
}

TEST_F(DateTimeText, FullTextIsClockBlankDate)
{
    EXPECT_EQ(FormatFileTimeText(m_time), "02:07:09 PM 03.05.2016");
    SetDateFormatCode(1);
    SetTimeFormatCode(1);
    EXPECT_EQ(FormatFileTimeText(m_time), "14:07:09 05.03.2016");
}

TEST_F(DateTimeText, PictureWithAStrayTrailingQuoteStillGivesTheClock)
{
    SYSTEMTIME st{};
    st.wYear = 2016;
    st.wMonth = 3;
    st.wDay = 5;
    st.wHour = 14;
    st.wMinute = 7;
    st.wSecond = 9;
    // The last quote opens a literal that never closes and holds nothing, so it adds no text.
    EXPECT_EQ(FormatTimePicture("HH':'mm':'ss'", st), "14:07:09");
    // Inside quotes, a doubled quote stands for one quote character.
    EXPECT_EQ(FormatTimePicture("'it''s' H", st), "it's 14");
    // Single letters print without a leading zero, and a single t gives only the first letter of
    // AM or PM.
    EXPECT_EQ(FormatTimePicture("d/M/yy h t", st), "5/3/16 2 P");
}

TEST_F(DateTimeText, InvalidCalendarFieldsAndTimes)
{
    // Zero is the failure value: fields are refused, not carried over, so month 13 does not become
    // January and 29 February 2015 does not become 1 March.
    EXPECT_EQ(MakeFileTime(2016, 13, 1, 0, 0, 0, 0), 0u);
    EXPECT_EQ(MakeFileTime(2015, 2, 29, 0, 0, 0, 0), 0u);
    EXPECT_EQ(MakeFileTime(2016, 1, 1, 24, 0, 0, 0), 0u);
    EXPECT_EQ(MakeFileTime(-1, 1, 1, 0, 0, 0, 0), 0u);
    EXPECT_NE(MakeFileTime(2016, 2, 29, 23, 59, 59, 999), 0u);

    // The top bit is set, which puts the value beyond what the system's conversion accepts.
    const ULONGLONG bad = 0x8000000000000000ull;
    SYSTEMTIME st;
    // Filled with a non-zero pattern, so the zeros below prove that a failed conversion clears the
    // structure.
    std::memset(&st, 0x55, sizeof(st));
    EXPECT_FALSE(FileTimeToSystemTimeSafe(bad, st));
    EXPECT_EQ(st.wYear, 0);
    EXPECT_EQ(st.wMilliseconds, 0);
    int y = 1, m = 1, d = 1;
    FileTimeToDate(bad, y, m, d);
    EXPECT_EQ(y + m + d, 0);
    EXPECT_EQ(FormatFileTimeDate(bad), "");
    EXPECT_EQ(FormatFileTimeClock(bad), "");
    // There is no label of kind 2, so even valid fields give an empty text.
    EXPECT_EQ(FormatDateTimeLabel(2016, 3, 5, 1, 2, 3, 2), "");
    // Fields that are no calendar time give no label of either kind.
    const struct {
        int year, month, day, hour, minute, second;
    } invalid[] = {{2016, 13, 5, 1, 2, 3}, {2016, 0, 5, 1, 2, 3}, {2016, 3, 5, 24, 0, 0},
                   {2016, 3, 5, 1, 60, 0}, {2015, 2, 29, 1, 2, 3}, {2016, 3, 5, -1, 2, 3}};
    for (const auto& f : invalid) {
        // Both kinds check all the fields, even those they do not print: minute 60 empties the
        // month label as well.
        for (int kind : {0, 1}) {
            EXPECT_EQ(FormatDateTimeLabel(f.year, f.month, f.day, f.hour, f.minute, f.second, kind), "")
                << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << " kind " << kind;
        }
    }
    EXPECT_EQ(FormatDateTimeLabel(2016, 12, 31, 23, 59, 59, 1), "12/2016") << "the last valid month";
    EXPECT_EQ(FormatDateTimeLabel(2016, 12, 31, 23, 59, 59, 0), "11PM") << "and hour";

    FileTimeToDate(m_time, y, m, d);
    EXPECT_EQ(y, 2016);
    EXPECT_EQ(m, 3);
    EXPECT_EQ(d, 5);
}

TEST_F(DateTimeText, BufferFormsClearTheBufferAndRespectItsSize)
{
    // Exactly ten characters of date plus the terminating zero.
    char buffer[11];
    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_TRUE(FileTimeToDateText(m_time, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "03.05.2016");

    std::memset(buffer, 'x', sizeof(buffer));
    EXPECT_FALSE(FileTimeToDateText(m_time, buffer, 10)) << "10 characters need 11 bytes";
    EXPECT_EQ(buffer[0], '\0');

    // The clock that does not fit is no conversion failure.
    std::memset(buffer, 'x', sizeof(buffer));
    // The clock text "02:07:09 PM" needs 12 bytes. The result only tells whether the time could be
    // converted, so it is true with an empty buffer, unlike the date form above, which returns
    // false when the text does not fit.
    EXPECT_TRUE(FileTimeToTimeText(m_time, buffer, 5));
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_FALSE(FileTimeToTimeText(0x8000000000000000ull, buffer, sizeof(buffer)));
}

} // namespace
