/*
 * Creates, compares and converts GUIDs, with pointer versions that accept null.
 */
#include "framework/Uuid.h"

#include <cstdio>
#include <cstring>

GUID* UuidNew(GUID* out)
{
    if (out)
        UuidCreate(out);
    return out;
}

GUID* UuidSetNil(GUID* out)
{
    if (out)
        *out = GUID_NULL;
    return out;
}

bool UuidEqual(const GUID* a, const GUID* b)
{
    // Two nulls are equal; a null and a GUID are not.
    if (!a || !b)
        return a == b;
    return *a == *b;
}

bool UuidIsNilValue(const GUID* g)
{
    // A null pointer does not count as nil.
    return g && *g == GUID_NULL;
}

void UuidFromText(GUID* out, const char* text)
{
    if (!out)
        return;
    // Missing or unreadable text gives the nil GUID, so the old value never survives.
    if (!text || !ParseGuidText(text, *out))
        *out = GUID_NULL;
}

std::string UuidToText(const GUID& g)
{
    // The text takes 36 characters and a terminating zero.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", unsigned(g.Data1),
                  unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

void UuidToText(std::string* out, const GUID* g)
{
    if (out && g)
        *out = UuidToText(*g);
}

std::u16string UuidToTextW(const GUID& g)
{
    const std::string narrow = UuidToText(g);
    // Widening each char is enough, as the text holds only hex digits and hyphens.
    return std::u16string(narrow.begin(), narrow.end());
}
