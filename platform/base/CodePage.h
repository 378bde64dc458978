#pragma once
// Narrow ("ANSI") text is in one single-byte code page: Windows-1252 unless
// the environment variable ZEM_CODEPAGE names another (e.g. "1250", "1251").
// It is what goes on the wire and into the registry. Wide text is UTF-16.
// The two conversion functions keep the Win32 calling conventions because the
// system's code relies on them (length -1 = zero-terminated, size queries with
// an empty output, ERROR_INSUFFICIENT_BUFFER).

#include "platform/base/Types.h"

#include <string>
#include <string_view>

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

// The active ANSI code page number (1252 by default).
UINT GetACP();

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst, int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar);

// Convenience forms over the same tables.
std::u16string AnsiToWide(std::string_view ansi);
// The same into a string the caller keeps (its room is reused).
void AnsiToWideInto(std::string_view ansi, std::u16string& wide);
std::string WideToAnsi(std::u16string_view wide);
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
