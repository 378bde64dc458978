/*
 * Writes a short crash report and ends the process on fatal errors. Installation fills global
 * buffers with the path and the fixed text lines before the signal callback is registered, so the
 * writer need not build them during a crash. The signal callback, the terminate handler and direct
 * callers all meet in WriteCrashDump, where an atomic flag lets one report through per
 * installation. The PATH setup is independent of this.
 */
#include "framework/CrashReport.h"

#include "framework/FileHandle.h"
#include "framework/ZureIni.h"
#include "platform/sys/CrashSignals.h"
#include "platform/sys/Version.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <unistd.h>

namespace {

struct NamedCode {
    DWORD code;
    const char* name;
};

// Searched in order by ExceptionName; a code not listed here leaves the report's first line empty.
constexpr NamedCode kExceptionNames[] = {
    {0x80000001, "EXCEPTION_GUARD_PAGE"},
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},
    {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008, "EXCEPTION_INVALID_HANDLE"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
};

constexpr int kCrashExitStatus = 3;

// Prepared at install time, read by the writer: fixed buffers only.
char g_reportPath[4096];
char g_stampLine[64];
char g_versionLine[512];
// Set by the first writer and cleared only by InstallCrashHandler.
std::atomic<bool> g_writing{false};

void CopyText(char* target, size_t size, const std::string& text)
{
    // Cuts the text to leave room for the terminator: a 64-byte buffer keeps 63 characters. size
    // must be at least 1.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), n);
    target[n] = 0;
}

// Lower-case hex without leading zeros into buf (at least 17 bytes).
void FormatHex(ULONG_PTR value, char* buf)
{
    // Digits come out lowest first and are reversed below: 0x1a3 is collected as "3a1". A 64-bit
    // value needs 16 digits plus the terminator, and the do loop makes zero print as "0".
    char digits[17];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        buf[i] = digits[n - 1 - i];
    buf[n] = 0;
}

void PrepareReport()
{
    CopyText(g_reportPath, sizeof g_reportPath, CrashReportPath());
    CopyText(g_stampLine, sizeof g_stampLine, GetBuildStamp());
    CopyText(g_versionLine, sizeof g_versionLine, GetProgramVersionText());
}

void OnCrashSignal(const CrashInfo& info)
{
    WriteCrashDump(info.exceptionCode, info.address);
}

void OnTerminate()
{
    // Terminate supplies no fault address, so the address this handler would return to is reported
    // instead.
    AbortWithCrashReport(kNoncontinuableExceptionCode, reinterpret_cast<ULONG_PTR>(__builtin_return_address(0)));
}

} // namespace

const char* ExceptionName(DWORD code)
{
    for (const NamedCode& c : kExceptionNames) {
        if (c.code == code)
            return c.name;
    }
    return nullptr;
}

std::string GetBuildStamp()
{
    // The date and time are those of compiling this source file; "Release" is fixed text.
    return std::string("Release ") + __DATE__ + "/" + __TIME__;
}

std::string GetProgramVersionText()
{
    std::string path;
    GetProgramPath(path);
    // Without a slash the whole path serves as the file name. "/opt/app/run" with version "1.2"
    // gives "\run 1.2".
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string version = GetProgramFileVersionText();
    // The report's format keeps the backslash before the file name.
    return "\\" + file + " " + version;
}

std::string CrashReportPath()
{
    std::string folder;
    GetProgramFolder(folder);
    return folder + "/zemc_dump.txt";
}

std::string FormatCrashReport(DWORD code, ULONG_PTR address)
{
    const char* name = ExceptionName(code);
    char hex[24];
    FormatHex(address, hex);
    // Holds the same four fields, in the same order, as WriteCrashDump writes; keep the two in
    // step.
    return std::string(name ? name : "") + "\n" + hex + "\n" + GetBuildStamp() + "\n" + GetProgramVersionText();
}

LONG WriteCrashDump(DWORD code, ULONG_PTR address)
{
    // A fault while writing the report ends the process without a second one.
    if (g_writing.exchange(true))
        return 1;
    if (g_reportPath[0] == 0)
        PrepareReport(); // not installed: a fatal error outside a signal handler
    CFileHandle file;
    // If the file cannot be created the report is dropped, and the result is still 1.
    if (file.Create(g_reportPath)) {
        const char* name = ExceptionName(code);
        char hex[24];
        FormatHex(address, hex);
        file.WriteLine(name ? name : "");
        file.WriteLine(hex);
        file.WriteLine(g_stampLine);
        file.WriteLine(g_versionLine);
        file.Close();
    }
    return 1;
}

void AbortWithCrashReport(DWORD code, ULONG_PTR address)
{
    WriteCrashDump(code, address);
    ::_exit(kCrashExitStatus);
}

bool InstallCrashHandler()
{
    g_writing.store(false);
    // Must precede the registration below, since a signal may arrive as soon as the handler is in
    // place.
    PrepareReport();
    // The argument selects the platform layer's overload, so this is not a recursive call.
    return ::InstallCrashHandler(&OnCrashSignal);
}

BOOL InitProcessEnvironment()
{
    std::string folder;
    GetProgramFolder(folder);
    const char* path = std::getenv("PATH");
    if (!path)
        return FALSE;
    // The program's own folders come first, so they win over the inherited entries. A missing PATH
    // or an overlong result returns FALSE and leaves the environment unchanged.
    const std::string value = folder + ":" + folder + "/libs:" + path;
    if (value.size() > 32767)
        return FALSE;
    return ::setenv("PATH", value.c_str(), 1) == 0;
}

void InstallCrtFailureHandlers()
{
    // With no new-handler, a failed plain new throws std::bad_alloc at once; if nothing catches
    // it, OnTerminate writes the report.
    std::set_new_handler(nullptr);
    std::set_terminate(&OnTerminate);
}
