#pragma once
// The crash report: on a fatal fault the faulting thread writes
// zemc_dump.txt beside the program (replacing an older one) and the process
// ends. Four lines, each ended by "\r\n": the Windows name of the exception
// code (empty for an unnamed code), the faulting address in lower-case hex
// without leading zeros, the build stamp "Release <date>/<time>", and "\",
// the program file's name, a blank and its version.
//
// Everything the writer needs but the code and the address is prepared at
// install time; the writer itself only formats into fixed buffers and uses
// open/write/close, as a signal handler must. A fault while the report is
// written, or a second fault on another thread, ends the process without a
// second report. Both crash paths end the process with a non-zero status.

#include "platform/base/Types.h"

#include <string>

// EXCEPTION_NONCONTINUABLE_EXCEPTION: the code the report names for a fatal
// error the program cannot continue from (a terminate, a lost task wake-up).
inline constexpr DWORD kNoncontinuableExceptionCode = 0xC0000025;

// The Windows name of an exception code, null when it has none.
const char* ExceptionName(DWORD code);
// The four lines as the writer writes them (without the line ends).
std::string FormatCrashReport(DWORD code, ULONG_PTR address);
// "\<program file> <version>": the program's version text.
std::string GetProgramVersionText();
// The build stamp "Release Mmm dd yyyy/hh:mm:ss".
std::string GetBuildStamp();

// Prepares the report (path and fixed lines) and hands the fatal signals of
// the calling thread and of threads made ready with PrepareThreadForCrashes
// to the writer. Idempotent; false when the signals cannot be set up.
bool InstallCrashHandler();
// Writes the report for the code and address (once per process); returns
// EXCEPTION_EXECUTE_HANDLER (1).
LONG WriteCrashDump(DWORD code, ULONG_PTR address);
// The orderly end for a fatal framework error: the report as for a fault,
// then the process ends at once with exit status 3 (no destructors, no
// further tasks).
[[noreturn]] void AbortWithCrashReport(DWORD code, ULONG_PTR address);

// The full path of the report file.
std::string CrashReportPath();

// Puts the program folder and its "libs" folder in front of PATH; false
// (PATH unchanged) when PATH is not set or the result would exceed 32,767
// characters.
BOOL InitProcessEnvironment();
// The C++ runtime's failure handlers: an allocation failure throws instead
// of calling a handler, and a terminate ends the process through the crash
// report.
void InstallCrtFailureHandlers();
