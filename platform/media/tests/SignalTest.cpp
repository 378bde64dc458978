/*
 * Checks a chained CRC-32 against its published check value and a byte search against cases with a
 * start offset, where -1 means not found.
 */
#include "platform/media/ByteSearch.h"
#include "platform/media/Crc32.h"

#include <gtest/gtest.h>

#include <string>

using namespace imagekit;

TEST(Crc32, MatchesTheStandardCheckValue) {
  const std::string s = "123456789";
  EXPECT_EQ(Crc32(0, s.data(), s.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
}

TEST(Crc32, ChainsAcrossPiecesOfAnyAlignment) {
  std::string s;
  for (int i = 0; i < 1000; ++i) s.push_back(static_cast<char>(i * 7 + (i >> 3)));
  const DWORD whole = Crc32(0, s.data(), s.size());
  // Cuts 0 and 1000 leave one piece empty, and 7, 8 and 9 fall just around an 8-byte boundary.
  for (size_t cut : {0u, 1u, 7u, 8u, 9u, 500u, 999u, 1000u}) {
    const DWORD first = Crc32(0, s.data(), cut);
    EXPECT_EQ(Crc32(first, s.data() + cut, s.size() - cut), whole) << cut;
  }
}

TEST(FindBytes, FindsPatternsAndReportsAbsence) {
  const unsigned char data[] = {0, 0, 1, 6, 5, 0x14, 9, 0, 0, 1, 6, 5, 0x14};
  const unsigned char sei[] = {0, 0, 1, 6, 5, 0x14};
  const unsigned char missing[] = {0, 0, 1, 7};
  // The pattern sits at 0 and 7, so a search from 1 gives 7, while from 8 only five bytes are left
  // for six. An empty pattern matches where the search starts.
  struct Case {
    const void* pattern;
    size_t size;
    size_t from;
    std::ptrdiff_t expected;
  } cases[] = {
      {sei, sizeof sei, 0, 0},
      {sei, sizeof sei, 1, 7},
      {sei, sizeof sei, 8, -1},
      {missing, sizeof missing, 0, -1},
      {sei, 0, 3, 3},
      {sei, sizeof sei, sizeof data + 1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindBytes(data, sizeof data, c.pattern, c.size, c.from), c.expected) << c.from;
  }
  EXPECT_EQ(FindBytes(data, 3, sei, sizeof sei), -1);  // pattern longer than the block
}
