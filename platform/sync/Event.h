#pragma once
// Events: manual-reset events stay signalled until reset and release every
// waiter; auto-reset events release exactly one waiter and reset themselves
// (a set with nobody waiting is kept for the next wait). Names are not
// supported: an event is shared by passing its handle (a non-null name fails
// with ERROR_NOT_SUPPORTED).

#include "platform/base/Types.h"

HANDLE CreateEvent(void* securityAttributes, BOOL manualReset, BOOL initialState, const char* name);
inline HANDLE CreateEventA(void* securityAttributes, BOOL manualReset, BOOL initialState, const char* name)
{
    return CreateEvent(securityAttributes, manualReset, initialState, name);
}
BOOL SetEvent(HANDLE h);
BOOL ResetEvent(HANDLE h);
