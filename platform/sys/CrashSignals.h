#pragma once
// The crash hand-off of a process, in place of the unhandled-exception
// filter: the fatal signals of a faulting thread (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGTRAP) reach one handler with the Windows exception code and the
// address of the faulting instruction; when it returns the process ends by
// the signal, as it would have without the handler. A stack overflow is
// handled too: the handler runs on an alternate stack, which each thread that
// may overflow needs (InstallCrashHandler gives one to the calling thread,
// PrepareThreadForCrashes to others). A fault inside the handler, or a second
// fault meanwhile on another thread, ends the process without a second call.
//
// The handler runs in a signal handler: it may only use async-signal-safe
// calls (open, write, close; no allocation, no locks, no stdio).
//
// Codes: SIGSEGV 0xC0000005 (0xC00000FD when the fault is at the stack's
// guard), SIGBUS 0xC0000006, SIGILL 0xC000001D, SIGTRAP 0x80000003, SIGFPE
// by cause (0xC0000094 integer divide by zero, 0xC0000095 integer overflow,
// 0xC000008E..0xC0000093 floating point).

#include "platform/base/Types.h"

struct CrashInfo {
    DWORD exceptionCode;
    ULONG_PTR address; // of the faulting instruction
    int signal;
};
using CrashHandler = void (*)(const CrashInfo& info);

// False when the signals or the alternate stack cannot be set up.
bool InstallCrashHandler(CrashHandler handler);
bool PrepareThreadForCrashes();
// The Windows exception code for a signal and its si_code (0 when none).
DWORD ExceptionCodeForSignal(int signal, int code);
