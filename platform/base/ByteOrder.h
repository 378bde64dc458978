#pragma once
// Little-endian fields of stored records and registry values, written and
// read byte by byte so that neither alignment nor the machine's own byte
// order matters. width is the field's size in bytes (1..8).

#include "platform/base/Types.h"

inline void PutLe(BYTE* p, UINT64 v, int width)
{
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

inline UINT64 GetLe(const BYTE* p, int width)
{
    UINT64 v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<UINT64>(p[i]) << (8 * i);
    return v;
}
