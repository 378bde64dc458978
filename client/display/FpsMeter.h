#pragma once
// The frame rate a camera is shown at, measured where its cells are drawn.
// Every draw of one of the camera's cells counts; once more than a second
// has passed since the window started and more than four draws were
// counted, the rate becomes the count per second (rounded, at least 1) and
// a new window starts. A camera shown in two cells therefore counts twice.
//
// No lock: the display surface ticks it under its own lock.

#include "platform/base/Types.h"

class CFpsMeter {
public:
    // Counts one draw at the current tick count; true when the rate changed.
    bool Tick();
    // The same at a given tick (milliseconds, wrapping at 32 bits).
    bool Tick(DWORD now);
    int GetRate() const { return m_rate; }

private:
    int m_rate = 0;
    DWORD m_start = 0; // 0: no window started yet
    int m_count = 0;
};
