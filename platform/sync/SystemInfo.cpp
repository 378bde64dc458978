/*
 * Fills the Win32 system and memory structures from Linux calls: scheduler affinity, sysconf and
 * sysinfo. Both functions zero the structure first, so fields not assigned afterwards read as 0.
 */
#include "platform/sync/SystemInfo.h"

#include "platform/base/Errors.h"

#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstring>

namespace {

DWORD ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity call can fail, for instance when the kernel's CPU mask is larger than
    // cpu_set_t; the online count is then used, and at least 1 is returned.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<DWORD>(CPU_COUNT(&set));
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<DWORD>(n) : 1;
}

} // namespace

void GetSystemInfo(SYSTEM_INFO* info)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
#if defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#endif
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->dwAllocationGranularity = 65536;
    info->dwNumberOfProcessors = ProcessorCount();
    DWORD n = info->dwNumberOfProcessors;
    // Sets the lowest n bits, so 4 processors give 0xF. Shifting a 64-bit value by 64 is
    // undefined, hence the separate case.
    info->dwActiveProcessorMask = n >= 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << n) - 1);
}

BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct sysinfo si {};
    if (sysinfo(&si) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // sysinfo reports memory in blocks of mem_unit bytes; a unit of 0 is taken as plain bytes.
    const ULONGLONG unit = si.mem_unit ? si.mem_unit : 1;
    std::memset(status, 0, sizeof *status);
    // Restored because the memset also wiped the caller's length.
    status->dwLength = sizeof(MEMORYSTATUSEX);
    status->ullTotalPhys = static_cast<ULONGLONG>(si.totalram) * unit;
    status->ullAvailPhys = static_cast<ULONGLONG>(si.freeram + si.bufferram) * unit;
    status->ullTotalPageFile = static_cast<ULONGLONG>(si.totalram + si.totalswap) * unit;
    status->ullAvailPageFile = static_cast<ULONGLONG>(si.freeram + si.freeswap) * unit;
    // Guards the division. With 8 GiB total and 2 GiB available, 100 - 25 gives a load of 75.
    if (status->ullTotalPhys)
        status->dwMemoryLoad = static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys);
    // A 64-bit process: the user half of the address space.
    status->ullTotalVirtual = 0x7FFFFFFEFFFFull;
    status->ullAvailVirtual = status->ullTotalVirtual;
    return TRUE;
}
