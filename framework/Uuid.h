#pragma once
// GUID helpers over caller-owned GUIDs, and the 36-character text form
// (8-4-4-4-12 hexadecimal digits, no braces) in which ids are written in
// settings and logs.

#include "platform/base/Guid.h"

#include <string>
#include <string_view>

// Parses the 36-character text form (either case); false for anything else.
constexpr bool ParseGuidText(std::string_view text, GUID& out)
{
    if (text.size() != 36)
        return false;
    BYTE bytes[16] = {};
    int nibbles = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
            continue;
        }
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0)
            return false;
        bytes[nibbles / 2] = static_cast<BYTE>((bytes[nibbles / 2] << 4) | v);
        ++nibbles;
    }
    // The text lists the first three fields as numbers; the last eight bytes
    // stand in memory order.
    out.Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    out.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    out.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = bytes[8 + i];
    return true;
}

// An id written in the source as text; a malformed literal does not compile.
consteval GUID GuidLiteral(const char (&text)[37])
{
    GUID g{};
    if (!ParseGuidText(std::string_view(text, 36), g))
        throw "malformed GUID literal";
    return g;
}

// A new random id; returns out.
GUID* UuidNew(GUID* out);
// The nil id (all 16 bytes 0); returns out.
GUID* UuidSetNil(GUID* out);
bool UuidEqual(const GUID* a, const GUID* b);
bool UuidIsNilValue(const GUID* g);
// Text that does not parse leaves the nil id in out.
void UuidFromText(GUID* out, const char* text);
// Lower-case digits, 8-4-4-4-12, no braces.
void UuidToText(std::string* out, const GUID* g);
std::string UuidToText(const GUID& g);
std::u16string UuidToTextW(const GUID& g);
