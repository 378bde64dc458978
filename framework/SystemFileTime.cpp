#include "framework/SystemFileTime.h"

#include "platform/base/Time.h"

INT64 GetSystemFileTime()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return static_cast<INT64>(FileTimeToU64(ft));
}
