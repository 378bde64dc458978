#include "platform/base/Guid.h"

#include <uuid/uuid.h>

long UuidCreate(GUID* out)
{
    if (!out)
        return 1702; // RPC_S_INVALID_BINDING stands for a bad argument here
    uuid_t raw;
    uuid_generate_random(raw);
    // libuuid gives the RFC 4122 byte order (big-endian fields); Windows keeps
    // the first three fields in machine order.
    out->Data1 = (DWORD(raw[0]) << 24) | (DWORD(raw[1]) << 16) | (DWORD(raw[2]) << 8) | raw[3];
    out->Data2 = static_cast<WORD>((raw[4] << 8) | raw[5]);
    out->Data3 = static_cast<WORD>((raw[6] << 8) | raw[7]);
    std::memcpy(out->Data4, raw + 8, 8);
    return 0;
}

GUID NewGuid()
{
    GUID g;
    UuidCreate(&g);
    return g;
}
