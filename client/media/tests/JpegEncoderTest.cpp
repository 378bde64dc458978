/*
 * Runs the in-house JPEG encoder, decoder, photo mark and planar colour helpers on synthetic
 * pictures. A top-down RGB test picture is turned into a bottom-up BGR DIB, encoded, and the bytes
 * are then inspected directly, decoded by libjpeg-turbo, or decoded by the in-house decoder. The
 * independent decoder matters because an encoder and decoder that share a mistake would still
 * agree with each other. A mark key of zero runs through the helpers and tests as "no mark" when
 * encoding and "no check" when decoding.
 */
#include "client/media/DibSurface.h"
#include "client/media/JpegConversion.h"
#include "client/media/JpegDecoder.h"
#include "client/media/JpegEncoder.h"
#include "client/media/PhotoMark.h"
#include "client/media/PlanarPicture.h"
#include "JpegReference.h"
#include "platform/media/JpegKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A test picture as a bottom-up BGR24 DIB.
std::vector<BYTE> MakeDib(const jpegref::Picture& p) {
  // Rows are padded to a multiple of four bytes, so a 5-pixel row of 15 bytes takes 16. The zero
  // fill gives the padding a fixed value.
  const int stride = DibStride24(p.width);
  std::vector<BYTE> dib(static_cast<size_t>(stride) * p.height, 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const BYTE* in = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      // The vertical flip puts source row 0 in the last DIB row, and the three assignments below
      // swap red and blue.
      BYTE* out = &dib[static_cast<size_t>(p.height - 1 - y) * stride + x * 3];
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  return dib;
}

// Returns exactly the bytes of the file. A failed encode is recorded with EXPECT, so the calling
// test continues and its own checks run on whatever was produced.
std::vector<BYTE> EncodeDib(const jpegref::Picture& p, int quality, DWORD mark = 0) {
  const auto dib = MakeDib(p);
  BITMAPINFOHEADER header;
  MakeDibHeader24(&header, p.width, p.height);
  std::vector<BYTE> out;
  int size = 0;
  EXPECT_TRUE(PictureToJpeg(out, header, dib.data(), size, quality, mark));
  // Trimming to the reported size lets callers use jpeg.size() as the file length, which the check
  // of the final end marker depends on.
  out.resize(static_cast<size_t>(size));
  return out;
}

// Finds the first FF/code byte pair, scanning bytes rather than walking segments. It returns
// v.size() when there is no such pair, so a result has to be compared with the size before it is
// used as an index.
size_t FindMarker(const std::vector<BYTE>& v, BYTE code) {
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i] == 0xFF && v[i + 1] == code) return i;
  return v.size();
}

}  // namespace

TEST(JpegEncoder, FilesOfAnySizeDecodeInLibjpegTurbo) {
  // A 4:2:2 MCU covers 16 x 8 pixels. 704 x 576 fills whole MCUs, 712 leaves half an MCU on the
  // right (712 / 16 = 44.5), and the small and odd sizes exercise padding in both directions.
  const struct {
    int width, height;
  } sizes[] = {{704, 576}, {712, 576}, {100, 75}, {1, 1}, {17, 9}, {33, 31}, {640, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    const auto picture = jpegref::MakeTestPicture(s.width, s.height, 5);
    const auto jpeg = EncodeDib(picture, 90);
    ASSERT_GT(jpeg.size(), 100u);
    jpegref::Picture back;
    ASSERT_TRUE(jpegref::DecodeRgb(jpeg, back));
    ASSERT_EQ(back.width, s.width);
    ASSERT_EQ(back.height, s.height);
    jpegref::Planes planes;
    ASSERT_TRUE(jpegref::DecodePlanes(jpeg, planes));
    // The samples are studio-range BT.601, the system's convention, so the
    // codec is judged on the luma plane it was given.
    const auto dib = MakeDib(picture);
    // The chroma sides round up, so 17 x 9 needs 153 + 2 * 9 * 5 = 243 bytes.
    std::vector<BYTE> yv12(s.width * s.height + 2 * ((s.width + 1) / 2) * ((s.height + 1) / 2));
    ASSERT_TRUE(Bgr24ToYv12(s.width, s.height, dib.data(), yv12.data()));
    // The decoded plane may be wider than the picture, so its own width serves as the stride. Only
    // the 1 x 1 picture gets the lower limit, since a single sample says little about average
    // error.
    EXPECT_GT(jpegref::Psnr(planes.plane[0].data(), planes.planeWidth[0], yv12.data(), s.width, s.width, s.height),
              s.width >= 16 ? 36.0 : 30.0);
    EXPECT_EQ(planes.planeWidth[1], (s.width + 1) / 2);  // 4:2:2
    EXPECT_EQ(planes.planeHeight[1], s.height);
  }
}

TEST(JpegEncoder, WritesTheDocumentedSegmentsInOrder) {
  const auto jpeg = EncodeDib(jpegref::MakeTestPicture(704, 576), 85);
  // These 25 bytes are SOI, a JFIF 1.2 APP0 segment with density 72 x 72 and no thumbnail, and the
  // start of the first DQT. Its length 67 is 2 length bytes, 1 table id and 64 entries.
  const BYTE head[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 72, 0, 72, 0, 0,
                       0xFF, 0xDB, 0, 67, 0};
  ASSERT_GE(jpeg.size(), sizeof head);
  EXPECT_EQ(std::memcmp(jpeg.data(), head, sizeof head), 0);
  // SOI and APP0 take 2 + 18 = 20 bytes, and a DQT takes 2 marker bytes plus 67. The second table
  // therefore starts at 89 and its id byte lies 4 further on.
  const size_t secondDqt = 20 + 69;
  EXPECT_EQ(jpeg[secondDqt + 4], 1);
  const size_t dht = FindMarker(jpeg, 0xC4);
  EXPECT_EQ(dht, secondDqt + 69);
  // One DHT segment carries all four tables: 2 length bytes plus 4 * (1 class/id + 16 counts) make
  // 70, and the symbol lists of 12 and 162 entries for luma and chroma bring it to 418.
  EXPECT_EQ((jpeg[dht + 2] << 8) | jpeg[dht + 3], 70 + 12 + 162 + 12 + 162);
  const size_t sof = FindMarker(jpeg, 0xC0);
  // Height comes before width, both high byte first: 576 is 02 40 and 704 is 02 C0. Luma samples 2
  // x 1 (0x21) with quantisation table 0, while both chroma components sample 1 x 1 with table 1.
  const BYTE sof0[] = {0xFF, 0xC0, 0, 17, 8, 576 >> 8, 576 & 0xFF, 704 >> 8, 704 & 0xFF, 3,
                       1,    0x21, 0, 2,  0x11, 1,      3,          0x11,     1};
  ASSERT_LT(sof + sizeof sof0, jpeg.size());
  EXPECT_EQ(std::memcmp(&jpeg[sof], sof0, sizeof sof0), 0);
  const size_t sos = FindMarker(jpeg, 0xDA);
  // Luma uses Huffman tables 0 and chroma tables 1 for both DC and AC. The final 0, 63, 0
  // describes a single sequential scan over all coefficients.
  const BYTE sosHeader[] = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  EXPECT_EQ(std::memcmp(&jpeg[sos], sosHeader, sizeof sosHeader), 0);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
}

TEST(JpegEncoder, QualityIsClampedAndScalesTheTables) {
  const auto picture = jpegref::MakeTestPicture(16, 8);
  // Each pair holds the requested quality and the one whose table must appear in the file: 0 and
  // -5 act as 1, and 150 acts as 100.
  const struct {
    int quality;
    int expected;
  } cases[] = {{0, 1}, {-5, 1}, {150, 100}, {85, 85}, {1, 1}};
  for (const auto& c : cases) {
    const auto jpeg = EncodeDib(picture, c.quality);
    BYTE table[64];
    imagekit::JpegScaleQuantTable(imagekit::kJpegLumaQuant, c.expected, table);
    const size_t dqt = FindMarker(jpeg, 0xDB);
    // The entries start 5 bytes in, after marker, length and table id. The file stores them in
    // zigzag order while the scaled table is in natural order, hence the index mapping.
    for (int k = 0; k < 64; ++k) ASSERT_EQ(jpeg[dqt + 5 + k], table[imagekit::kJpegZigZag[k]]) << c.quality;
  }
}

TEST(JpegEncoder, RefusesBadArgumentsAndAFullBuffer) {
  CJpegEncoder encoder;
  const auto picture = jpegref::MakeTestPicture(64, 64);
  const auto dib = MakeDib(picture);
  std::vector<BYTE> out(300);
  // The size argument is the capacity on entry and the file length on return, zero after this
  // refusal, so it is set again before each call.
  int size = static_cast<int>(out.size());
  EXPECT_FALSE(encoder.EncodeBgr24(75, 64, 64, dib.data(), out.data(), size, 0));
  EXPECT_EQ(size, 0);
  size = static_cast<int>(out.size());
  EXPECT_FALSE(encoder.EncodeBgr24(75, 0, 64, dib.data(), out.data(), size, 0));
  size = static_cast<int>(out.size());
  // 70000 does not fit the 16-bit width field of SOF0, whose limit is 65535. The DIB holds only 64
  // x 64 pixels, so the refusal has to come before any pixel is read.
  EXPECT_FALSE(encoder.EncodeBgr24(75, 70000, 1, dib.data(), out.data(), size, 0));
  out.resize(100000);
  size = static_cast<int>(out.size());
  // The same encoder object must still work after three refused calls.
  EXPECT_TRUE(encoder.EncodeBgr24(75, 64, 64, dib.data(), out.data(), size, 0));
  EXPECT_GT(size, 0);
}

TEST(JpegEncoder, OurDecoderReadsOurFilesWithTheEdgeRepeated) {
  const auto picture = jpegref::MakeTestPicture(100, 75, 9);
  const auto jpeg = EncodeDib(picture, 95);
  BITMAPINFOHEADER header;
  std::vector<BYTE> bits;
  ASSERT_TRUE(JpegFileToDib(&header, bits, jpeg.data(), jpeg.size(), 0));
  // The decoder reports whole 8 x 8 blocks, so 100 x 75 becomes 104 x 80. The width is not rounded
  // to the 16-pixel MCU, which would give 112.
  EXPECT_EQ(header.biWidth, 104);
  EXPECT_EQ(header.biHeight, 80);
  EXPECT_EQ(header.biBitCount, 24);
  ASSERT_EQ(bits.size(), header.biSizeImage);
  // Pixel (50, 40) and the padding column 102 of row 40, which repeats column 99.
  const BYTE* inside = DibPixelAddress(&header, bits.data(), 50, 40);
  const BYTE* source = &picture.rgb[(40 * 100 + 50) * 3];
  // The DIB holds B, G, R and the source R, G, B, so the indices cross.
  EXPECT_NEAR(inside[2], source[0], 12);
  EXPECT_NEAR(inside[1], source[1], 12);
  EXPECT_NEAR(inside[0], source[2], 12);
  const BYTE* pad = DibPixelAddress(&header, bits.data(), 102, 40);
  const BYTE* edge = DibPixelAddress(&header, bits.data(), 99, 40);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(pad[i], edge[i], 16);
  // Without a header pointer the buffer starts with the header.
  std::vector<BYTE> whole;
  ASSERT_TRUE(JpegFileToDib(nullptr, whole, jpeg.data(), jpeg.size(), 0));
  // The header takes 40 bytes and the pixels 104 * 3 * 80 = 24960, which makes 25000 in all.
  ASSERT_EQ(whole.size(), 40 + bits.size());
  EXPECT_EQ(std::memcmp(whole.data(), &header, 40), 0);
}

TEST(PhotoMark, PassesOnlyForTheSameKeyAndAnUnchangedPicture) {
  const auto picture = jpegref::MakeTestPicture(320, 240, 3);
  FILETIME when{0x12345678u, 0x01D9ABCDu};
  // The key combines the mark value, the camera number and the time. The refusals below change one
  // of these at a time.
  const DWORD key = PhotoMarkKey(kDefaultPhotoMarkValue, 4, when);
  const auto marked = EncodeDib(picture, 85, key);
  const auto plain = EncodeDib(picture, 85, 0);

  FILETIME later = when;
  // FILETIME counts 100 ns units, so this is a shift of one millisecond.
  later.dwLowDateTime += 10000;
  std::vector<BYTE> bits;
  BITMAPINFOHEADER header;
  EXPECT_TRUE(JpegFileToDib(&header, bits, marked.data(), marked.size(), key));
  EXPECT_TRUE(JpegFileToDib(&header, bits, marked.data(), marked.size(), 0)) << "no check asked";
  EXPECT_TRUE(JpegFileToDib(&header, bits, plain.data(), plain.size(), 0));
  EXPECT_FALSE(JpegFileToDib(&header, bits, plain.data(), plain.size(), key)) << "unmarked file";
  EXPECT_FALSE(JpegFileToDib(&header, bits, marked.data(), marked.size(), PhotoMarkKey(kDefaultPhotoMarkValue, 5, when)))
      << "another camera";
  EXPECT_FALSE(JpegFileToDib(&header, bits, marked.data(), marked.size(), PhotoMarkKey(kDefaultPhotoMarkValue, 4, later)))
      << "another time";
  EXPECT_FALSE(JpegFileToDib(&header, bits, marked.data(), marked.size(), PhotoMarkKey(1, 4, when)))
      << "another mark value";

  // A changed picture re-encoded with the right key in a part of it still
  // fails: take the marked photo, paint a patch, save it without the mark.
  ASSERT_TRUE(JpegFileToDib(&header, bits, marked.data(), marked.size(), key));
  for (int y = 100; y < 140; ++y)
    for (int x = 100; x < 160; ++x) std::memset(DibPixelAddress(&header, bits.data(), x, y), 0, 3);
  std::vector<BYTE> edited;
  int size = 0;
  ASSERT_TRUE(PictureToJpeg(edited, header, bits.data(), size, 85, 0));
  edited.resize(static_cast<size_t>(size));
  EXPECT_FALSE(JpegFileToDib(&header, bits, edited.data(), edited.size(), key));

  // The mark costs little: the marked photo stays close to the plain one.
  jpegref::Picture a, b;
  ASSERT_TRUE(jpegref::DecodeRgb(marked, a));
  ASSERT_TRUE(jpegref::DecodeRgb(plain, b));
  // Passing 320 * 3 as the width counts every colour byte as a sample. 40 dB corresponds to a mean
  // squared error of about 6.5.
  EXPECT_GT(jpegref::Psnr(a.rgb.data(), 320 * 3, b.rgb.data(), 320 * 3, 320 * 3, 240), 40.0);
}

TEST(PhotoMark, SettingTextAndKeys) {
  EXPECT_EQ(PhotoMarkValueFromSetting(""), kDefaultPhotoMarkValue);
  // Text that is no number falls back to the default, whereas "0" is a valid value and stays zero.
  EXPECT_EQ(PhotoMarkValueFromSetting("junk"), kDefaultPhotoMarkValue);
  EXPECT_EQ(PhotoMarkValueFromSetting(" 1234 "), 1234u);
  EXPECT_EQ(PhotoMarkValueFromSetting("0x5A3C96E1"), 0x5A3C96E1u);
  EXPECT_EQ(PhotoMarkValueFromSetting("0"), 0u);
  const FILETIME t{1, 2};
  // A mark value of zero gives key zero whatever the camera and time, which turns both marking and
  // checking off.
  EXPECT_EQ(PhotoMarkKey(0, 3, t), 0u);
  EXPECT_NE(PhotoMarkKey(7, 3, t), 0u);
  EXPECT_NE(PhotoMarkKey(7, 3, t), PhotoMarkKey(7, 4, t));
}

TEST(PlanarPicture, HeadersPlanesAndStrides) {
  const BITMAPINFOHEADER h = MakeYv12Header(352, 288);
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biBitCount, 12);
  EXPECT_EQ(h.biSizeImage, 352u * 288 * 3 / 2);
  EXPECT_TRUE(IsYv12Header(h));
  EXPECT_FALSE(IsRgbHeader(h));
  EXPECT_EQ(std::memcmp(&h.biCompression, "yv12", 4), 0);
  for (auto [w, stride] : {std::pair{5, 16}, std::pair{1, 4}, std::pair{4, 12}, std::pair{352, 1056}})
    EXPECT_EQ(DibStride24(w), stride) << w;
  // An 8 x 4 picture has 32 luma bytes and two 4 x 2 chroma planes of 8 bytes, so the planes start
  // at 0, 32 and 40.
  BYTE base[100];
  EXPECT_EQ(Yv12PlaneSecond(base, 8, 4), base + 32);
  EXPECT_EQ(Yv12PlaneThird(base, 8, 4), base + 40);
  BYTE* planes[3];
  int strides[3];
  Yv12PlaneSet(base, 8, 4, planes, strides);
  EXPECT_EQ(planes[1], base + 32);
  EXPECT_EQ(planes[2], base + 40);
  EXPECT_EQ(strides[2], 4);
  BITMAPINFOHEADER dib;
  MakeDibHeader24(&dib, 5, 3);
  EXPECT_EQ(dib.biSizeImage, 48u);
  EXPECT_TRUE(IsRgbHeader(dib));
  BYTE bits[48];
  // Row 0 is the top row and is stored last: 2 rows * 16 bytes + 2 pixels * 3 bytes = 38.
  EXPECT_EQ(DibPixelAddress(&dib, bits, 2, 0), bits + 6 + 32);
}

TEST(PlanarPicture, ColourRoundTripThroughBgrStaysWithinTwo) {
  const int w = 64, h = 48;
  std::vector<BYTE> yv12(w * h * 3 / 2);
  BYTE* planes[3];
  int strides[3];
  Yv12PlaneSet(yv12.data(), w, h, planes, strides);
  // Luma runs from 50 to 160 and chroma stays within 16 of 128. Under studio-range BT.601 these
  // colours stay inside 0 to 255 in BGR, so clipping does not add to the rounding error.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) planes[0][y * w + x] = static_cast<BYTE>(50 + x + y);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) {
      planes[1][y * w / 2 + x] = static_cast<BYTE>(112 + x / 2);
      planes[2][y * w / 2 + x] = static_cast<BYTE>(140 - y / 2);
    }
  std::vector<BYTE> dib(DibStride24(w) * h);
  const BYTE* const in[3] = {planes[0], planes[1], planes[2]};
  // Starting at the last row with a negative stride writes the picture bottom-up, the row order
  // Bgr24ToYv12 reads below.
  ASSERT_TRUE(Yv12ToBgr24(w, h, in, strides, dib.data() + DibStride24(w) * (h - 1), -DibStride24(w)));
  std::vector<BYTE> back(yv12.size());
  ASSERT_TRUE(Bgr24ToYv12(w, h, dib.data(), back.data()));
  for (size_t i = 0; i < yv12.size(); ++i) ASSERT_LE(std::abs(yv12[i] - back[i]), 2) << i;
  // Copies and the YV12 plane order of the YUY2 conversion.
  std::vector<BYTE> packed(yv12.size());
  ASSERT_TRUE(CopyYv12ToBuffer(w, h, in, strides, packed.data()));
  EXPECT_EQ(packed, yv12);
  std::vector<BYTE> yuy2(w * 2 * h);
  ASSERT_TRUE(Yv12ToYuy2(w, h, in, strides, yuy2.data(), w * 2));
  EXPECT_EQ(yuy2[1], planes[2][0]);  // third plane is Cb in YV12 order
  EXPECT_EQ(yuy2[3], planes[1][0]);
}
