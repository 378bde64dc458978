/*
 * Both functions sample the same UTC clock and pack the FILETIME into one integer; the local one
 * applies the time-zone conversion first.
 */
#include "framework/SystemFileTime.h"

#include "platform/base/Time.h"

INT64 GetSystemFileTime()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<INT64>(FileTimeToU64(ft));
}

INT64 GetLocalFileTime()
{
    FILETIME utc;
    GetSystemTimeAsFileTime(&utc);
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local))
        return 0;
    return static_cast<INT64>(FileTimeToU64(local));
}
