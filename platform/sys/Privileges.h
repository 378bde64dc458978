#pragma once
// Whether the calling user may change machine-wide settings, and the
// privileges of the process's access token.
//
// IsUserAnAdmin is the shell's administrator test: here, the superuser. The
// environment variable ZEM_ORDINARY_USER=1 makes a superuser's process play
// an ordinary user (tests run as root); the registry follows the same switch.
//
// The token: the process has one; OpenProcessToken hands out handles to it
// (closed with CloseHandle). Administrators hold the backup, restore and
// debug privileges, disabled until AdjustTokenPrivileges enables them;
// everyone holds the change-notify privilege, enabled, as on Windows. Asking
// to enable a privilege the token does not hold succeeds with
// ERROR_NOT_ALL_ASSIGNED in GetLastError, as on Windows. What a privilege
// unlocks is up to the layer that checks it (the registry asks for write
// access to the hive, not for an enabled privilege).
//
// Any thread.

#include "platform/base/Types.h"

BOOL IsUserAnAdmin();

// Tests and tools: -1 follows the real test, 0 and 1 force the answer.
void SetUserAnAdminOverride(int value);

struct LUID {
    DWORD LowPart;
    LONG HighPart;
};

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
};

// Variable-length records, as on Windows: the arrays run on past their
// declared single element for PrivilegeCount entries.
struct TOKEN_PRIVILEGES {
    DWORD PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};

struct PRIVILEGE_SET {
    DWORD PrivilegeCount;
    DWORD Control;
    LUID_AND_ATTRIBUTES Privilege[1];
};

inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x0020;
inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD SE_PRIVILEGE_ENABLED_BY_DEFAULT = 0x1;
inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x2;
inline constexpr DWORD SE_PRIVILEGE_REMOVED = 0x4;
inline constexpr DWORD PRIVILEGE_SET_ALL_NECESSARY = 1;
inline constexpr DWORD ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr DWORD ERROR_NO_SUCH_PRIVILEGE = 1313;

// A handle to the token of the given process (only GetCurrentProcess()).
// TOKEN_ADJUST_PRIVILEGES is needed to adjust, TOKEN_QUERY to check.
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);
// The identifier of a privilege by name ("SeBackupPrivilege"...); only the
// local system (systemName null or empty). ERROR_NO_SUCH_PRIVILEGE for an
// unknown name.
BOOL LookupPrivilegeValueW(const WCHAR* systemName, const WCHAR* name, LUID* luid);
BOOL LookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid);
// Whether the privileges of the set are enabled: all of them with
// PRIVILEGE_SET_ALL_NECESSARY, any of them otherwise. Each entry's
// Attributes get SE_PRIVILEGE_USED_FOR_ACCESS (0x80000000) when enabled.
BOOL PrivilegeCheck(HANDLE token, PRIVILEGE_SET* requiredPrivileges, BOOL* result);
// Enables or disables the listed privileges, or disables all of them.
// previousState (may be null) receives the earlier state of the changed
// privileges when bufferLength holds it.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, const TOKEN_PRIVILEGES* newState,
                           DWORD bufferLength, TOKEN_PRIVILEGES* previousState, DWORD* returnLength);
