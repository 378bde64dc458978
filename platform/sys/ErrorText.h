#pragma once
// The system's texts for Windows error numbers, as FormatMessage gives them
// from the system message table: English, ended by "\r\n", inserts ("%1")
// left as they are. Numbers the system shows or logs have a text; others
// have none (an empty text, and FormatMessage returns 0 with
// ERROR_MR_MID_NOT_FOUND).
//
// Thread-safe.

#include "platform/base/Types.h"

#include <cstdarg>
#include <string>

inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
inline constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
inline constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;

// The text with its "\r\n", or empty.
std::string SystemErrorText(DWORD error);

// FORMAT_MESSAGE_FROM_SYSTEM only. With FORMAT_MESSAGE_ALLOCATE_BUFFER,
// buffer is a char** (WCHAR** for the W form) that receives a block to be
// freed with LocalFree; otherwise size is the buffer's capacity in
// characters. Returns the characters stored without the zero, 0 on failure.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer, DWORD size,
                     va_list* arguments);
DWORD FormatMessageW(DWORD flags, const void* source, DWORD messageId, DWORD languageId, WCHAR* buffer, DWORD size,
                     va_list* arguments);
HANDLE LocalFree(HANDLE memory);
