#pragma once
// Files and folders with the Win32 calls the system makes: attributes and
// sizes, mask enumeration (FindFirstFile), folder creation and removal, and
// the program's own path. Paths are POSIX paths ("/"); names are bytes as
// the file system has them.
//
// FindFirstFileA takes a folder and a mask in the last component ("*" any
// run, "?" one character; case-insensitive, as on Windows) and returns the
// matches sorted by name, so every caller sees one order. "." and ".." are
// not returned. The find handle is closed with FindClose.
//
// Thread-safe.

#include "platform/base/Time.h"
#include "platform/base/Types.h"

#include <string>
#include <string_view>

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches
// (ERROR_PATH_NOT_FOUND when the folder is missing). Names longer than
// MAX_PATH - 1 bytes are skipped: they do not fit the record.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// FALSE with ERROR_NO_MORE_FILES after the last match.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);
// Whether name matches a Windows file mask ("*", "?"), ignoring case.
bool MatchFileMask(std::string_view name, std::string_view mask);

DWORD GetFileAttributesA(const char* path);
BOOL GetFileAttributesExA(const char* path, GET_FILEEX_INFO_LEVELS level, void* info);
BOOL CreateDirectoryA(const char* path, void* securityAttributes);
BOOL RemoveDirectoryA(const char* path);
BOOL DeleteFileA(const char* path);
BOOL MoveFileA(const char* from, const char* to);
// failIfExists: ERROR_FILE_EXISTS when the target is there.
BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists);
BOOL GetDiskFreeSpaceExA(const char* path, ULONGLONG* freeToCaller, ULONGLONG* total, ULONGLONG* totalFree);
// The folder for temporary files, with a trailing "/" ($TMPDIR or /tmp/).
DWORD GetTempPathA(DWORD size, char* buffer);

// The running program's file (/proc/self/exe) for a null module, else the
// file of the shared library. Cut to size - 1 with ERROR_INSUFFICIENT_BUFFER
// and the result size when it does not fit, as on Windows.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
std::string GetProgramFilePath();
// The program's folder without a trailing "/".
std::string GetProgramFolderPath();
