#pragma once
// The 16-byte identifier of interfaces, classes and address-book entries.
// The in-memory layout is the Windows one (Data1..Data3 little-endian on
// disk and on the wire because the machine is), so 16 raw bytes round-trip.

#include "platform/base/Types.h"

#include <compare>
#include <cstring>
#include <functional>

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];

    friend bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
    friend std::strong_ordering operator<=>(const GUID& a, const GUID& b)
    {
        const int c = std::memcmp(&a, &b, sizeof(GUID));
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
inline bool IsEqualIID(const GUID& a, const GUID& b) { return a == b; }

// A new random (version 4) identifier. Returns 0 (RPC_S_OK).
long UuidCreate(GUID* out);
// Creates a new GUID and returns it; for call sites that cannot fail.
GUID NewGuid();

template <>
struct std::hash<GUID> {
    std::size_t operator()(const GUID& g) const noexcept
    {
        std::uint64_t a, b;
        std::memcpy(&a, &g, 8);
        std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
        return std::hash<std::uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};
