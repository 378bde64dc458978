#pragma once
// Date and time texts of lists, captions and photos. Two process-wide codes
// choose the layouts: the date code (1 day.month.year, 2 year.month.day,
// anything else month.day.year) and the time code (1 the 24-hour clock,
// anything else the 12-hour clock with the locale's AM/PM marker). Both are
// 0 until set; they are set at start-up and may be read from any thread.
//
// File times are 64-bit FILETIME values (100 ns since 1601); they are shown
// as they are, without a time-zone conversion.

#include "platform/base/Time.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <string>

void SetDateFormatCode(int code);
void SetTimeFormatCode(int code);
int GetDateFormatCode();
int GetTimeFormatCode();

// The FILETIME of a calendar time; 0 when the fields do not form a valid time.
ULONGLONG MakeFileTime(int year, int month, int day, int hour, int minute, int second, int milliseconds);
// On failure the calendar time is all zeros and the result false.
bool FileTimeToSystemTimeSafe(ULONGLONG fileTime, SYSTEMTIME& out);
// The calendar fields; all 0 when the conversion fails.
void FileTimeToDate(ULONGLONG fileTime, int& year, int& month, int& day);

// Clear the buffer, then write the date (or clock) text, at most size - 1
// characters. The date fails when the time cannot be converted or the text
// does not fit; the clock fails only when the time cannot be converted.
bool FileTimeToDateText(ULONGLONG fileTime, char* buffer, size_t size);
bool FileTimeToTimeText(ULONGLONG fileTime, char* buffer, size_t size);

// The date text, the clock text (up to 31 characters; empty on failure), and
// clock + " " + date.
std::string FormatFileTimeDate(ULONGLONG fileTime);
std::string FormatFileTimeClock(ULONGLONG fileTime);
std::string FormatFileTimeText(ULONGLONG fileTime);

// Kind 0: the hour label ("14" or "02PM"); kind 1: the month label
// ("03/2016" or "2016/03"); any other kind: empty.
std::string FormatDateTimeLabel(int year, int month, int day, int hour, int minute, int second, int kind);

// The pictures of the current codes, in the system's date and time picture
// language: d, M, y, H, h, m, s and t runs, text in single quotes as it is.
const char* GetDatePicture();
const char* GetClockPicture();
// Fills a picture from a calendar time (the pictures above and the labels).
std::string FormatTimePicture(const char* picture, const SYSTEMTIME& time);
