#pragma once
// CRC-32 with the standard reflected polynomial 0xEDB88320 (the one of zlib,
// PNG and Ethernet). The running value chains: Crc32(Crc32(0, a), b) equals
// the CRC of a followed by b.

#include "platform/base/Types.h"

#include <cstddef>

namespace imagekit {

DWORD Crc32(DWORD crc, const void* data, std::size_t size);

}  // namespace imagekit
