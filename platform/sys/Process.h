#pragma once
// Child programs: started from an argument vector that reaches the child
// unchanged (no command line is ever built and split again), watched through
// a waitable process handle, ended on request. A secret (a password) goes to
// the child through an inherited pipe, never on its command line, where
// every local user could read it.
//
// The process handle is a platform/sync handle: WaitForSingleObject returns
// when the child has ended, CloseHandle drops it without waiting for or
// ending the child (which is still reaped when it ends). The "thread" handle
// of PROCESS_INFORMATION stands for the child's main thread and is signalled
// with the process. Exit codes: the child's own; TerminateProcess's code when
// it was ended that way; for a crash the Windows exception code of the
// signal (0xC0000005 for SIGSEGV and SIGBUS, 0xC000001D for SIGILL,
// 0xC0000094 for SIGFPE), 3 for SIGABRT (abort's code on Windows), else
// 0xC000013A (ended by the user).
//
// All functions may be called from any thread.

#include "platform/base/Types.h"

#include <string>
#include <vector>

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

inline constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x1FFFFF;

// What to start.
struct ProcessStartInfo {
    std::string program;                  // the program file; a path (no search of PATH)
    std::vector<std::string> arguments;   // argv[1..], passed exactly as given
    std::string currentDirectory;         // empty: the caller's
    std::vector<std::string> environment; // "NAME=value" set on top of the caller's environment
    std::string secret;                   // non-empty: readable once by the child (ReadSecretFromParent)
};

// The descriptor on which a child finds the secret's pipe (also named by
// the child's ZEM_SECRET_FD). A child that is not one of ours can be told
// to read it as a file, /dev/fd/3.
inline constexpr int kChildSecretFd = 3;

// Starts the program. 0 and the handles, or the Windows error number of the
// failure (ERROR_FILE_NOT_FOUND for a missing program, ERROR_ACCESS_DENIED
// for one that may not be run, ERROR_BAD_EXE_FORMAT). Nothing is inherited
// but stdin, stdout, stderr and the secret's pipe.
DWORD StartProcess(const ProcessStartInfo& info, PROCESS_INFORMATION* result);

// STILL_ACTIVE (259) while the process runs.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
// Kills the process (SIGKILL) and makes exitCode its exit code.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);
DWORD GetCurrentProcessId();
// A handle to any process of the user, waitable; its exit code is known only
// for this process's own children (0 for others once ended).
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// There is no input-idle state to wait for: returns 0 at once for a running
// process, WAIT_FAILED for a bad handle.
DWORD WaitForInputIdle(HANDLE process, DWORD milliseconds);

// In the child: the secret the parent handed over, read once; false when
// there was none. The pipe is closed afterwards and the variable naming it
// removed from the environment, so grandchildren do not inherit it.
bool ReadSecretFromParent(std::string* secret);

// The processes of the machine (those whose program can be seen), with the
// file name of their program: the Toolhelp snapshot of the launcher.
struct ProcessEntry {
    DWORD processId;
    std::string exeFile;
};
std::vector<ProcessEntry> EnumerateProcesses();

// Hands the pages of memory freed blocks back to the system, as HeapCompact
// decommits the free blocks of a heap: every arena of the C library's
// allocator (each thread that allocated has one) returns its wholly free
// pages. For after a large teardown (a connection's decoders and streams),
// whose blocks would otherwise stay with the arenas of the threads that made
// them; it walks every arena, so not for a hot path. TRUE when memory went
// back.
BOOL ReleaseFreeHeapMemory();
