#include "platform/media/Crc32.h"

#include <array>
#include <cstring>

namespace imagekit {
namespace {

// Slicing by eight: table k holds the CRC of a byte followed by k zero bytes,
// so eight input bytes advance the CRC with eight look-ups and no carried
// dependency between them.
using SliceTables = std::array<std::array<DWORD, 256>, 8>;

SliceTables MakeTables() {
  SliceTables t{};
  for (DWORD i = 0; i < 256; ++i) {
    DWORD c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (int k = 1; k < 8; ++k) {
    for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

const SliceTables& Tables() {
  static const SliceTables tables = MakeTables();
  return tables;
}

}  // namespace

DWORD Crc32(DWORD crc, const void* data, std::size_t size) {
  const auto& t = Tables();
  const BYTE* p = static_cast<const BYTE*>(data);
  DWORD c = ~crc;
  while (size >= 8) {
    DWORD lo;
    DWORD hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    lo ^= c;  // little-endian host
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    size -= 8;
  }
  while (size--) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
  return ~c;
}

}  // namespace imagekit
