#pragma once
// Small helpers for UTF-16 text held in char16_t buffers.

#include "platform/base/Types.h"

#include <string>
#include <string_view>

inline size_t WStrLen(const WCHAR* s)
{
    size_t n = 0;
    if (s)
        while (s[n])
            ++n;
    return n;
}

// Text of a fixed-size field: up to the first zero unit, never past maxUnits.
inline std::u16string WStrFromField(const WCHAR* s, size_t maxUnits)
{
    size_t n = 0;
    while (n < maxUnits && s[n])
        ++n;
    return std::u16string(s, n);
}

// Narrow text of a fixed-size field: up to the first zero byte, never past maxBytes.
inline std::string StrFromField(const char* s, size_t maxBytes)
{
    size_t n = 0;
    while (n < maxBytes && s[n])
        ++n;
    return std::string(s, n);
}

inline std::u16string operator""_w(const char16_t* s, size_t n) { return std::u16string(s, n); }
