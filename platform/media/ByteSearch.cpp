#include "platform/media/ByteSearch.h"

#include <string.h>

namespace imagekit {

std::ptrdiff_t FindBytes(const void* data, std::size_t size, const void* pattern, std::size_t patternSize,
                         std::size_t from) {
  if (!data || from > size || (patternSize && !pattern)) return -1;
  if (patternSize == 0) return static_cast<std::ptrdiff_t>(from);
  const auto* base = static_cast<const unsigned char*>(data);
  // glibc's memmem uses a two-way search with a vectorised first-byte scan.
  const void* hit = memmem(base + from, size - from, pattern, patternSize);
  return hit ? static_cast<const unsigned char*>(hit) - base : -1;
}

}  // namespace imagekit
