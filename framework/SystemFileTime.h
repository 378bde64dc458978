#pragma once
// The clock of timed work: the current UTC time as a signed 64-bit FILETIME
// (100 ns units since 1601-01-01). Due times of the task schedulers and the
// stamps of timed posts are on this clock.

#include "platform/base/Types.h"

// FILETIME units in one millisecond.
inline constexpr INT64 kFileTimeUnitsPerMs = 10000;

// Cannot fail.
INT64 GetSystemFileTime();
