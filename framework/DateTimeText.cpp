/*
 * Turns 64-bit file times into short date, clock and label texts. A file time is first converted
 * to calendar fields, a picture string is then chosen from one of two process-wide codes, and
 * FormatTimePicture expands it run by run into a string. The buffer functions copy that string out
 * whole or not at all, and the string functions are built on top of them. The codes are read anew
 * for each text, so a change shows in the next one formatted.
 */
#include "framework/DateTimeText.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

namespace {

// A picture depends on one of the two codes alone, so separate atomics are enough and no lock has
// to keep the pair consistent.
std::atomic<int> g_dateFormatCode{0};
std::atomic<int> g_timeFormatCode{0};

// Excludes the terminating zero, so buffers are one larger. The numeric date takes 10 characters
// and the 24-hour clock 8; the rest is room for longer locale markers.
constexpr size_t kMaxShortText = 31;

std::string Number(int value, int minDigits)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%0*d", minDigits, value);
    return text;
}

// The locale's AM/PM markers (AM and PM in the C locale).
std::string DayHalfMarker(int hour)
{
    const char* marker = nl_langinfo(hour < 12 ? AM_STR : PM_STR);
    if (!marker || !*marker)
        marker = hour < 12 ? "AM" : "PM";
    // Returning a std::string copies the marker, which matters because a later nl_langinfo call
    // may overwrite the storage behind the pointer.
    return marker;
}

void AppendField(std::string& out, char letter, int count, const SYSTEMTIME& t)
{
    // A single letter prints without padding, a longer run pads to two digits: day 5 is "5" for d
    // and "05" for dd.
    const int two = count >= 2 ? 2 : 1;
    switch (letter) {
    case 'd':
        out += Number(t.wDay, two);
        break;
    case 'M':
        out += Number(t.wMonth, two);
        break;
    case 'y':
        // Three or more letters give the full year. For 2005, yyyy gives "2005", yy gives "05" and
        // y gives "5".
        if (count >= 3)
            out += Number(t.wYear, 4);
        else
            out += Number(t.wYear % 100, two);
        break;
    case 'H':
        out += Number(t.wHour, two);
        break;
    case 'h': {
        // The 12-hour clock has no hour 0: hours 0 and 12 both show 12, and 13 shows 1.
        const int h12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
        out += Number(h12, two);
        break;
    }
    case 'm':
        out += Number(t.wMinute, two);
        break;
    case 's':
        out += Number(t.wSecond, two);
        break;
    case 't': {
        const std::string marker = DayHalfMarker(t.wHour);
        out += count >= 2 ? marker : marker.substr(0, 1);
        break;
    }
    default:
        out.append(static_cast<size_t>(count), letter);
        break;
    }
}

// Copies all or nothing; size counts the terminating zero, so a 10-character date needs 11 bytes.
// On false the buffer is untouched, and the callers have cleared it beforehand.
bool CopyOut(const std::string& text, char* buffer, size_t size)
{
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool ToSystemTime(ULONGLONG fileTime, SYSTEMTIME& out)
{
    const FILETIME ft = U64ToFileTime(fileTime);
    return FileTimeToSystemTime(&ft, &out) != FALSE;
}

} // namespace

// Takes any value; codes without a layout of their own fall to the default when the picture is
// chosen.
void SetDateFormatCode(int code)
{
    g_dateFormatCode.exchange(code);
}

void SetTimeFormatCode(int code)
{
    g_timeFormatCode.exchange(code);
}

int GetDateFormatCode()
{
    return g_dateFormatCode.load();
}

int GetTimeFormatCode()
{
    return g_timeFormatCode.load();
}

// For 5 March, "dd'.'MM" yields "05" from the first run, "." from the quotes and "03" from the
// second run. A null picture gives an empty text.
std::string FormatTimePicture(const char* picture, const SYSTEMTIME& time)
{
    std::string out;
    if (!picture)
        return out;
    // The loop header has no step because each branch moves p past what it consumed.
    for (const char* p = picture; *p;) {
        if (*p == '\'') {
            // Quoted text as it is; '' inside quotes is one quote. A quote
            // left open at the end adds nothing, so a picture that ends in a
            // stray quote still gives its fields.
            ++p;
            while (*p) {
                if (*p == '\'') {
                    // Looking at p[1] stays inside the string: p is on a quote, so the next
                    // character is at worst the terminating zero.
                    if (p[1] != '\'')
                        break;
                    ++p;
                }
                out += *p++;
            }
            if (*p == '\'')
                ++p;
            continue;
        }
        // strchr would also match the terminating zero, but the loop condition has already ruled
        // that out.
        if (std::strchr("dMyHhmst", *p)) {
            const char letter = *p;
            int count = 0;
            while (*p == letter) {
                ++count;
                ++p;
            }
            AppendField(out, letter, count, time);
            continue;
        }
        out += *p++;
    }
    return out;
}

const char* GetDatePicture()
{
    switch (GetDateFormatCode()) {
    case 1:
        return "dd'.'MM'.'yyyy";
    case 2:
        return "yyyy'.'MM'.'dd";
    default:
        return "MM'.'dd'.'yyyy";
    }
}

const char* GetClockPicture()
{
    return GetTimeFormatCode() == 1 ? "HH':'mm':'ss" : "hh':'mm':'ss tt";
}

ULONGLONG MakeFileTime(int year, int month, int day, int hour, int minute, int second, int milliseconds)
{
    // The fields are narrowed to 16 bits below. Without this check month 65537 would wrap to 1 and
    // pass as January.
    auto fits = [](int v) { return v >= 0 && v <= 0xFFFF; };
    if (!fits(year) || !fits(month) || !fits(day) || !fits(hour) || !fits(minute) || !fits(second) ||
        !fits(milliseconds))
        return 0;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(milliseconds);
    FILETIME ft{};
    if (!SystemTimeToFileTime(&st, &ft))
        return 0;
    return FileTimeToU64(ft);
}

bool FileTimeToSystemTimeSafe(ULONGLONG fileTime, SYSTEMTIME& out)
{
    if (ToSystemTime(fileTime, out))
        return true;
    // Clearing the fields lets FileTimeToDate ignore the result and still hand out zeros.
    out = SYSTEMTIME{};
    return false;
}

void FileTimeToDate(ULONGLONG fileTime, int& year, int& month, int& day)
{
    SYSTEMTIME st{};
    FileTimeToSystemTimeSafe(fileTime, st);
    year = st.wYear;
    month = st.wMonth;
    day = st.wDay;
}

bool FileTimeToDateText(ULONGLONG fileTime, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    // Clearing first means every later failure leaves an empty string, which the string functions
    // rely on, as they ignore the result and pass an uninitialised array.
    std::memset(buffer, 0, size);
    SYSTEMTIME st{};
    if (!ToSystemTime(fileTime, st))
        return false;
    return CopyOut(FormatTimePicture(GetDatePicture(), st), buffer, size);
}

bool FileTimeToTimeText(ULONGLONG fileTime, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return false;
    std::memset(buffer, 0, size);
    SYSTEMTIME st{};
    if (!ToSystemTime(fileTime, st))
        return false;
    // A clock text that does not fit leaves the buffer empty but is no
    // failure of the conversion.
    CopyOut(FormatTimePicture(GetClockPicture(), st), buffer, size);
    return true;
}

std::string FormatFileTimeDate(ULONGLONG fileTime)
{
    char text[kMaxShortText + 1];
    FileTimeToDateText(fileTime, text, sizeof(text));
    return text;
}

std::string FormatFileTimeClock(ULONGLONG fileTime)
{
    char text[kMaxShortText + 1];
    FileTimeToTimeText(fileTime, text, sizeof(text));
    return text;
}

std::string FormatFileTimeText(ULONGLONG fileTime)
{
    // When the time cannot be converted both halves are empty and the result is a single blank.
    return FormatFileTimeClock(fileTime) + " " + FormatFileTimeDate(fileTime);
}

std::string FormatDateTimeLabel(int year, int month, int day, int hour, int minute, int second, int kind)
{
    const char* picture = nullptr;
    if (kind == 0)
        picture = GetTimeFormatCode() == 1 ? "HH" : "hhtt";
    else if (kind == 1)
        picture = GetDateFormatCode() == 2 ? "yyyy'/'MM" : "MM'/'yyyy";
    else
        return std::string();
    // Fields that do not form a calendar time (month 13, hour 24, 30
    // February) give no label, as every other text here does; the picture
    // would print them as they are.
    const ULONGLONG fileTime = MakeFileTime(year, month, day, hour, minute, second, 0);
    SYSTEMTIME st{};
    if (fileTime == 0 || !FileTimeToSystemTimeSafe(fileTime, st))
        return std::string();
    std::string text = FormatTimePicture(picture, st);
    // An overlong label is cut, whereas an overlong clock text is dropped by CopyOut.
    if (text.size() > kMaxShortText)
        text.resize(kMaxShortText);
    return text;
}
