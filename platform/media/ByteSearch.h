#pragma once
// Search for a byte pattern in a block (start codes, SEI headers, markers).

#include <cstddef>

namespace imagekit {

// Offset of the first occurrence of the pattern at or after 'from', or -1.
// An empty pattern is found at 'from' when 'from' lies inside the block.
std::ptrdiff_t FindBytes(const void* data, std::size_t size, const void* pattern, std::size_t patternSize,
                         std::size_t from = 0);

}  // namespace imagekit
