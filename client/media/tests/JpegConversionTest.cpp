#include "client/media/JpegConversion.h"
#include "client/media/PlanarPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A baseline grey file of any size built byte by byte: one 8-bit table of
// ones, no DHT (the Annex K tables), and every block coded as DC difference
// 0 followed by end-of-block ("00" "1010"), so four blocks take three bytes
// and the picture decodes as mid-grey. 'blocks' below the frame's count
// gives a file whose data ends early.
std::vector<BYTE> GreyFile(int width, int height, std::int64_t blocks = -1) {
  std::vector<BYTE> f = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
  f.insert(f.end(), 64, 0x01);
  const BYTE sof[] = {0xFF, 0xC0, 0x00, 0x0B, 0x08, static_cast<BYTE>(height >> 8), static_cast<BYTE>(height),
                      static_cast<BYTE>(width >> 8), static_cast<BYTE>(width), 0x01, 0x01, 0x11, 0x00};
  f.insert(f.end(), std::begin(sof), std::end(sof));
  const BYTE sos[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00};
  f.insert(f.end(), std::begin(sos), std::end(sos));
  if (blocks < 0) blocks = static_cast<std::int64_t>((width + 7) / 8) * ((height + 7) / 8);
  EXPECT_EQ(blocks % 4, 0);
  f.reserve(f.size() + static_cast<std::size_t>(blocks / 4 * 3) + 2);
  for (std::int64_t i = 0; i < blocks / 4; ++i) {
    f.push_back(0x28);
    f.push_back(0xA2);
    f.push_back(0x8A);
  }
  f.push_back(0xFF);
  f.push_back(0xD9);
  return f;
}

}  // namespace

TEST(JpegConversion, PictureTooLargeForA32BitImageSizeIsRefused) {
  // The fixture itself: a small one decodes to grey.
  const auto small = GreyFile(64, 40);
  BITMAPINFOHEADER header{};
  std::vector<BYTE> bits;
  ASSERT_TRUE(JpegFileToDib(&header, bits, small.data(), small.size(), 0));
  EXPECT_EQ(header.biSizeImage, static_cast<DWORD>(DibStride24(64) * 40));
  EXPECT_TRUE(std::all_of(bits.begin(), bits.end(), [](BYTE b) { return b >= 126 && b <= 130; }));

  // 43696 x 32768: rows of 131 088 bytes make 4 295 491 584 bytes, past what
  // the header's 32-bit image size holds. A wrapped size would give a
  // buffer of about half a megabyte for the decoder to write 4 GB into.
  struct Case {
    const char* name;
    std::vector<BYTE> data;
  } cases[] = {
      {"valid 16 MB file", GreyFile(43696, 32768)},
      {"frame header larger than its 12 blocks", GreyFile(43696, 32768, 12)},
  };
  for (const auto& c : cases) {
    for (const bool separateHeader : {true, false}) {
      std::vector<BYTE> buffer;
      EXPECT_FALSE(JpegFileToDib(separateHeader ? &header : nullptr, buffer, c.data.data(), c.data.size(), 0))
          << c.name;
    }
  }
}
