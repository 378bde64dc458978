#pragma once
// Folder change notification: a waitable handle (platform/sync) that is
// signalled when something in the folder (and its subfolders, when asked)
// changes in a way the filter names. FindNextChangeNotification re-arms it
// after a wait; changes meanwhile are not lost, they signal it again.
// Backed by inotify; a wait looks again every 10 ms.

#include "platform/base/Types.h"

inline constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
inline constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
inline constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
inline constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
inline constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;

// INVALID_HANDLE_VALUE with the reason in GetLastError.
HANDLE FindFirstChangeNotificationA(const char* folder, BOOL watchSubtree, DWORD filter);
BOOL FindNextChangeNotification(HANDLE notification);
BOOL FindCloseChangeNotification(HANDLE notification);
