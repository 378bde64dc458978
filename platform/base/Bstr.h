#pragma once
// BSTR, the system string that crosses module interfaces: UTF-16 code units
// with a zero terminator, preceded by a 32-bit byte length, so it may hold
// embedded zeros. Whoever receives a new one frees it with SysFreeString.
// Header-only: the functions are small and every layer may need them.

#include "platform/base/Types.h"

#include <cstdlib>
#include <cstring>

using BSTR = WCHAR*;

// A new string of len code units copied from text (zeros when text is null);
// null when memory runs out.
inline BSTR SysAllocStringLen(const WCHAR* text, UINT len)
{
    const size_t bytes = static_cast<size_t>(len) * sizeof(WCHAR);
    if (bytes > 0x7FFFFFF0u)
        return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + bytes + sizeof(WCHAR)));
    if (!block)
        return nullptr;
    const DWORD prefix = static_cast<DWORD>(bytes);
    std::memcpy(block, &prefix, sizeof(prefix));
    auto* str = reinterpret_cast<WCHAR*>(block + sizeof(DWORD));
    if (text && bytes)
        std::memcpy(str, text, bytes);
    else if (bytes)
        std::memset(str, 0, bytes);
    str[len] = 0;
    return str;
}

// A copy of a zero-terminated string; null for a null text.
inline BSTR SysAllocString(const WCHAR* text)
{
    if (!text)
        return nullptr;
    UINT len = 0;
    while (text[len])
        ++len;
    return SysAllocStringLen(text, len);
}

inline void SysFreeString(BSTR str)
{
    if (str)
        std::free(reinterpret_cast<BYTE*>(str) - sizeof(DWORD));
}

// Length in bytes and in code units, from the prefix; 0 for null.
inline UINT SysStringByteLen(BSTR str)
{
    if (!str)
        return 0;
    DWORD prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<BYTE*>(str) - sizeof(DWORD), sizeof(prefix));
    return prefix;
}

inline UINT SysStringLen(BSTR str)
{
    return SysStringByteLen(str) / sizeof(WCHAR);
}
