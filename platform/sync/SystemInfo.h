#pragma once
// What the system asks about the machine: the number of processors this
// process may run on (its CPU affinity, so containers report their share) and
// the page size.

#include "platform/base/Types.h"

struct SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};

inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;

void GetSystemInfo(SYSTEM_INFO* info);

// The machine's memory, as far as the system reports it.
struct MEMORYSTATUSEX {
    DWORD dwLength; // set to sizeof(MEMORYSTATUSEX) by the caller
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
};

// FALSE with ERROR_INVALID_PARAMETER when dwLength is not the structure's size.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status);
