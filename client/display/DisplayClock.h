#pragma once
// The clocks of the display's timed helpers (sequencer, spot monitor, display
// saver). Each helper reads its clock through a function it is given at
// construction, so tests can step time, wrap the tick counter and never sleep.
//
// The tick is GetTickCount's 32-bit millisecond counter, which wraps after
// 49.7 days: ticks are compared by their signed difference, never by size, so
// a due time just past the wrap still lies ahead of a tick just before it.

#include "platform/base/Time.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <ctime>
#include <functional>

// Milliseconds, wrapping at 32 bits.
using TickClock = std::function<DWORD()>;
// Seconds since 1970 (the C library's time()).
using SecondsClock = std::function<INT64()>;

inline TickClock SystemTickClock()
{
    return [] { return GetTickCount(); };
}

inline SecondsClock SystemSecondsClock()
{
    return [] { return static_cast<INT64>(std::time(nullptr)); };
}

// How far tick `later` lies after tick `earlier` (negative: before), for
// ticks less than 2^31 ms (24.8 days) apart.
inline std::int32_t TickDiff(DWORD later, DWORD earlier)
{
    return static_cast<std::int32_t>(later - earlier);
}
