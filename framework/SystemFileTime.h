#pragma once
// The clock of timed work: the current UTC time as a signed 64-bit FILETIME
// (100 ns units since 1601-01-01). Due times of the task schedulers and the
// stamps of timed posts are on this clock.

#include "platform/base/Types.h"

// FILETIME units in one millisecond.
inline constexpr INT64 kFileTimeUnitsPerMs = 10000;

// Cannot fail.
INT64 GetSystemFileTime();

// The current local time as a 64-bit FILETIME (the system time converted by
// the process's time zone); 0 when the conversion fails. Stamps frames from
// the network and events.
INT64 GetLocalFileTime();
