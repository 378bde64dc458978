/*
 * Clock readings and calendar conversions meet in one 64-bit count of 100 ns units since 1601,
 * which FILETIME carries in two halves. Wall-clock calls read the system clock, shift it to that
 * epoch and let FileTimeToSystemTime split it; local time adds the zone offset in between. Tick
 * and performance counters read the steady clock instead, so they do not mix with wall-clock
 * values. The two civil-date helpers count days from 1970, and their callers add or subtract
 * 134774 days to reach 1601.
 */
#include "platform/base/Time.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is counted from March, so a leap day falls at its end and January and February
    // belong to the year before. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * month + 2) / 5 gives the days before it: 0 for March, 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d)
{
    z += 719468;
    // Division truncates toward zero, so negative values are moved down first to get the floor.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365. On the last day of an era, 146096 - 100 + 4
    // - 1 = 145999 gives year 399, where a plain division would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

// Instants before 1970 come out negative; the fraction of a second is dropped.
long long UnixSecondsFromFileTime(ULONGLONG v) { return static_cast<long long>(v / 10000000ull) - 11644473600ll; }

// Offset of local time from UTC at a UTC instant, in seconds.
long LocalOffsetAt(time_t t)
{
    // The offset is positive east of Greenwich and includes daylight time in force at t.
    struct tm lt {};
    localtime_r(&t, &lt);
    return lt.tm_gmtoff;
}

} // namespace

void GetSystemTimeAsFileTime(FILETIME* ft)
{
    if (!ft)
        return;
    using namespace std::chrono;
    const auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    *ft = U64ToFileTime(static_cast<ULONGLONG>(ns / 100) + kFileTimeUnixEpoch);
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st)
{
    if (!ft || !st)
        return FALSE;
    const ULONGLONG v = FileTimeToU64(*ft);
    // Counts with the top bit set are refused; the largest one left falls in year 30828, which
    // still fits wYear.
    if (v >= 0x8000000000000000ull)
        return FALSE;
    // Anything below a millisecond is cut off, so a round trip can lose up to 9999 units.
    const ULONGLONG totalMs = v / 10000ull;
    const long long days = static_cast<long long>(totalMs / 86400000ull) - 134774; // 1601 -> 1970
    const ULONGLONG msOfDay = totalMs % 86400000ull;
    long long y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // The remainder is negative before 1970, hence 11 (4 + 7) rather than 4: for 1601-01-01,
    // -134774 % 7 = -3, and (-3 + 11) % 7 = 1, a Monday.
    st->wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday (4)
    st->wHour = static_cast<WORD>(msOfDay / 3600000);
    st->wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st->wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st->wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft)
{
    if (!st || !ft)
        return FALSE;
    // The month must be checked before it indexes kDays. wDayOfWeek is neither checked nor used.
    if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > 31 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999)
        return FALSE;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (st->wYear % 4 == 0 && st->wYear % 100 != 0) || st->wYear % 400 == 0;
    const unsigned maxDay = kDays[st->wMonth - 1] + (st->wMonth == 2 && leap ? 1 : 0);
    if (st->wDay > maxDay)
        return FALSE;
    const long long days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + 134774;
    const ULONGLONG ms = static_cast<ULONGLONG>(days) * 86400000ull + st->wHour * 3600000ull +
                         st->wMinute * 60000ull + st->wSecond * 1000ull + st->wMilliseconds;
    *ft = U64ToFileTime(ms * 10000ull);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (!utc || !local)
        return FALSE;
    const ULONGLONG v = FileTimeToU64(*utc);
    const long off = LocalOffsetAt(static_cast<time_t>(UnixSecondsFromFileTime(v)));
    *local = U64ToFileTime(static_cast<ULONGLONG>(static_cast<long long>(v) + off * 10000000ll));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc)
{
    if (!local || !utc)
        return FALSE;
    const ULONGLONG v = FileTimeToU64(*local);
    // The offset is that of the local instant read as UTC, corrected once.
    long off = LocalOffsetAt(static_cast<time_t>(UnixSecondsFromFileTime(v)));
    // Berlin, 2024-03-31 01:30 local: read as UTC this is already summer time (2 h), but 23:30 UTC
    // the day before gives the right 1 h. A local time in the repeated autumn hour names two
    // instants, of which one is returned.
    off = LocalOffsetAt(static_cast<time_t>(UnixSecondsFromFileTime(v) - off));
    *utc = U64ToFileTime(static_cast<ULONGLONG>(static_cast<long long>(v) - off * 10000000ll));
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const void*, const SYSTEMTIME* utc, SYSTEMTIME* local)
{
    // The zone argument is ignored in favour of the process's zone. Null pointers are caught by
    // the first and last conversion, and a failure leaves local untouched.
    FILETIME a, b;
    return SystemTimeToFileTime(utc, &a) && FileTimeToLocalFileTime(&a, &b) && FileTimeToSystemTime(&b, local);
}

void GetSystemTime(SYSTEMTIME* st)
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

void GetLocalTime(SYSTEMTIME* st)
{
    FILETIME ft, lft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToLocalFileTime(&ft, &lft);
    FileTimeToSystemTime(&lft, st);
}

ULONGLONG GetTickCount64()
{
    using namespace std::chrono;
    return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Unsigned subtraction of two readings survives the wrap: 0x10 - 0xFFFFFFF0 = 0x20, or 32 ms.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }
DWORD timeGetTime() { return GetTickCount(); }

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The count is in nanoseconds, so it must change together with the 1000000000 that
// QueryPerformanceFrequency reports.
BOOL QueryPerformanceCounter(LONGLONG* count)
{
    if (!count)
        return FALSE;
    using namespace std::chrono;
    *count = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LONGLONG* freq)
{
    if (!freq)
        return FALSE;
    *freq = 1000000000ll;
    return TRUE;
}
