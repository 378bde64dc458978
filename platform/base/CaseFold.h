#pragma once
// Case-insensitive comparison the way the system's names need it (registry
// keys and values, ini sections and keys, file names in masks): both sides
// upper-cased character by character. Covers ASCII and the letters of the
// single-byte code pages in use (Latin-1, Latin Extended-A, Greek, Cyrillic);
// other characters compare as they are.

#include <string>
#include <string_view>

inline char16_t UpperCaseChar(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        // Upper/lower pairs start even, except in 0x139..0x148 and 0x179..0x17E.
        const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddRun)
            return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
        return (c % 2 == 1) ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    return c;
}

inline std::u16string UpperCase(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out)
        c = UpperCaseChar(c);
    return out;
}

inline bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperCaseChar(a[i]) != UpperCaseChar(b[i]))
            return false;
    return true;
}
