#include "client/media/JpegDecoder.h"
#include "client/media/PlanarPicture.h"
#include "JpegReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using jpegref::Options;

namespace {

struct Decoded {
  int width = 0, height = 0;
  std::vector<BYTE> buffer;
  BYTE* planes[3] = {};
  int strides[3] = {};
};

// Decodes into planes with some slack around the expected size, so that a
// write outside the picture's planes would show up as a changed guard byte.
bool DecodeOurs(const std::vector<BYTE>& jpeg, Decoded& d) {
  int w = 0, h = 0;
  if (!CJpegDecoder::GetImageSize(jpeg.data(), jpeg.size(), w, h) || w == 0) return false;
  const int stride = w + 16;
  d.buffer.assign(static_cast<size_t>(stride) * (h + 8) * 2, 0xEE);
  d.planes[0] = d.buffer.data();
  d.planes[1] = d.planes[0] + static_cast<size_t>(stride) * (h + 8);
  d.planes[2] = d.planes[1] + static_cast<size_t>(stride / 2) * (h / 2 + 4);
  d.strides[0] = stride;
  d.strides[1] = d.strides[2] = stride / 2;
  CJpegDecoder decoder;
  return decoder.DecodeToPlanes(jpeg.data(), jpeg.size(), d.width, d.height, d.planes, d.strides);
}

// The reference chroma plane brought to 4:2:0 by averaging.
std::vector<BYTE> ReferenceChroma420(const jpegref::Planes& ref, int i, int& w, int& h) {
  // 1 where the plane is already half size, 2 where it is full size.
  const int fx = ref.planeWidth[i] >= ref.width && ref.width > 1 ? 2 : 1;
  const int fy = ref.planeHeight[i] >= ref.height && ref.height > 1 ? 2 : 1;
  w = (ref.width + 1) / 2;
  h = (ref.height + 1) / 2;
  std::vector<BYTE> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int dy = 0; dy < fy; ++dy)
        for (int dx = 0; dx < fx; ++dx) {
          const int sx = std::min(x * fx + dx, ref.planeWidth[i] - 1);
          const int sy = std::min(y * fy + dy, ref.planeHeight[i] - 1);
          sum += ref.plane[i][static_cast<size_t>(sy) * ref.planeWidth[i] + sx];
        }
      out[static_cast<size_t>(y) * w + x] = static_cast<BYTE>((sum + fx * fy / 2) / (fx * fy));
    }
  return out;
}

struct CorpusCase {
  const char* name;
  int width, height;
  Options options;
  bool stripDht;
};

}  // namespace

TEST(JpegDecoder, GetImageSizeRoundsUpAndHandlesOddStreams) {
  const auto jpeg = jpegref::Compress(jpegref::MakeTestPicture(100, 75), Options{});
  int w = -1, h = -1;
  ASSERT_TRUE(CJpegDecoder::GetImageSize(jpeg.data(), jpeg.size(), w, h));
  EXPECT_EQ(w, 104);
  EXPECT_EQ(h, 80);
  const BYTE eoiOnly[] = {0xFF, 0xD8, 0xFF, 0xD9};
  ASSERT_TRUE(CJpegDecoder::GetImageSize(eoiOnly, sizeof eoiOnly, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_FALSE(CJpegDecoder::GetImageSize(jpeg.data() + 1, jpeg.size() - 1, w, h));  // no SOI
  EXPECT_FALSE(CJpegDecoder::GetImageSize(jpeg.data(), 20, w, h));                   // ends before SOF0
  // A progressive frame header is not recognised: the walk reaches EOI.
  Options progressive;
  progressive.progressive = true;
  const auto prog = jpegref::Compress(jpegref::MakeTestPicture(64, 64), progressive);
  ASSERT_TRUE(CJpegDecoder::GetImageSize(prog.data(), prog.size(), w, h));
  EXPECT_EQ(w, 0);
}

TEST(JpegDecoder, CorpusDecodesCloseToLibjpegTurbo) {
  Options o420, o422, o444, grey, r1, r7, q50;
  o422.lumaV = 1;
  o444.lumaH = o444.lumaV = 1;
  grey.grey = true;
  r1.restartInterval = 1;
  r7.restartInterval = 7;
  q50.quality = 50;
  Options r3_444 = o444;
  r3_444.restartInterval = 3;
  const CorpusCase cases[] = {
      {"420", 64, 48, o420, false},        {"420 odd", 333, 211, o420, false},
      {"422", 100, 75, o422, false},        {"422 odd", 97, 63, o422, false},
      {"444", 64, 48, o444, false},         {"444 odd", 101, 35, o444, false},
      {"grey", 120, 80, grey, false},       {"grey odd", 77, 41, grey, false},
      {"restart 1", 128, 96, r1, false},    {"restart 7", 333, 211, r7, false},
      {"restart 3 444", 90, 70, r3_444, false},
      {"no DHT 420", 160, 120, o420, true}, {"no DHT 422", 100, 75, o422, true},
      {"no DHT grey", 64, 64, grey, true},  {"quality 50", 176, 144, q50, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto jpeg = jpegref::Compress(jpegref::MakeTestPicture(c.width, c.height), c.options);
    jpegref::Planes ref;
    ASSERT_TRUE(jpegref::DecodePlanes(jpeg, ref));
    if (c.stripDht) {
      jpeg = jpegref::StripSegments(jpeg, 0xC4);
      ASSERT_EQ(std::count(jpeg.begin(), jpeg.end() - 2, 0xFF) > 0, true);
    }
    Decoded ours;
    ASSERT_TRUE(DecodeOurs(jpeg, ours));
    EXPECT_EQ(ours.width, (c.width + 7) / 8 * 8);
    EXPECT_EQ(ours.height, (c.height + 7) / 8 * 8);
    const double lumaPsnr =
        jpegref::Psnr(ours.planes[0], ours.strides[0], ref.plane[0].data(), ref.planeWidth[0], c.width, c.height);
    EXPECT_GT(lumaPsnr, 45.0);
    if (c.options.grey) {
      for (int i = 1; i <= 2; ++i)
        for (int y = 0; y < ours.height / 2; ++y)
          for (int x = 0; x < ours.width / 2; ++x) ASSERT_EQ(ours.planes[i][y * ours.strides[i] + x], 128);
    } else {
      for (int i = 1; i <= 2; ++i) {
        int w = 0, h = 0;
        const auto chroma = ReferenceChroma420(ref, i, w, h);
        w = std::min(w, ours.width / 2);
        h = std::min(h, ours.height / 2);
        EXPECT_GT(jpegref::Psnr(ours.planes[i], ours.strides[i], chroma.data(), (ref.width + 1) / 2, w, h), 40.0)
            << "plane " << i;
      }
    }
    // Nothing written to the right of the planes (guard bytes).
    for (int y = 0; y < ours.height; ++y) ASSERT_EQ(ours.planes[0][y * ours.strides[0] + ours.width], 0xEE);
    for (int y = 0; y < ours.height / 2; ++y)
      ASSERT_EQ(ours.planes[1][y * ours.strides[1] + ours.width / 2], 0xEE);
  }
}

TEST(JpegDecoder, DecodeToDibGivesABottomUpPicture) {
  // Top half red, bottom half blue.
  jpegref::Picture p;
  p.width = 32;
  p.height = 32;
  p.rgb.resize(32 * 32 * 3);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      BYTE* px = &p.rgb[(y * 32 + x) * 3];
      px[0] = y < 16 ? 200 : 20;
      px[1] = 20;
      px[2] = y < 16 ? 20 : 200;
    }
  const auto jpeg = jpegref::Compress(p, Options{});
  std::vector<BYTE> dib(DibStride24(32) * 32);
  int w = 32, h = 32;
  CJpegDecoder decoder;
  ASSERT_TRUE(decoder.DecodeToDib(jpeg.data(), jpeg.size(), w, h, dib.data()));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  const BYTE* lastRow = &dib[DibStride24(32) * 31];  // the top of the picture
  EXPECT_GT(lastRow[2], 150);                        // red (B, G, R order)
  EXPECT_LT(lastRow[0], 80);
  EXPECT_GT(dib[0], 150);  // first row in memory: the bottom, blue
  EXPECT_LT(dib[2], 80);
  // Too little room is refused.
  int small = 16, tall = 32;
  EXPECT_FALSE(decoder.DecodeToDib(jpeg.data(), jpeg.size(), small, tall, dib.data()));
}

namespace {

std::vector<BYTE> WithByte(std::vector<BYTE> v, size_t at, BYTE value) {
  v.at(at) = value;
  return v;
}

size_t FindMarker(const std::vector<BYTE>& v, BYTE code) {
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (v[i] == 0xFF && v[i + 1] == code) return i;
  return std::string::npos;
}

// Entropy-coded data of one long run of stuffed 0xFF bytes: all-one bits,
// which no code of the standard tables matches.
std::vector<BYTE> CorruptScan(const std::vector<BYTE>& jpeg) {
  const size_t sos = FindMarker(jpeg, 0xDA);
  const size_t data = sos + 2 + ((jpeg[sos + 2] << 8) | jpeg[sos + 3]);
  std::vector<BYTE> out(jpeg.begin(), jpeg.begin() + data);
  for (int i = 0; i < 64; ++i) {
    out.push_back(0xFF);
    out.push_back(0x00);
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

}  // namespace

TEST(JpegDecoder, UnsupportedAndBrokenStreamsAreRefused) {
  const auto picture = jpegref::MakeTestPicture(64, 48);
  const auto good = jpegref::Compress(picture, Options{});
  Options progressive, o411, r2;
  progressive.progressive = true;
  o411.lumaH = 4;
  o411.lumaV = 1;
  r2.restartInterval = 2;
  const auto withRestarts = jpegref::Compress(picture, r2);
  const size_t sof = FindMarker(good, 0xC0);
  const size_t dqt = FindMarker(good, 0xDB);
  const size_t dht = FindMarker(good, 0xC4);
  const size_t sos = FindMarker(good, 0xDA);
  std::vector<BYTE> noRestartMarkers;
  for (size_t i = 0; i < withRestarts.size(); ++i) {
    if (i + 1 < withRestarts.size() && withRestarts[i] == 0xFF && withRestarts[i + 1] >= 0xD0 &&
        withRestarts[i + 1] <= 0xD7) {
      ++i;
      continue;
    }
    noRestartMarkers.push_back(withRestarts[i]);
  }
  std::vector<BYTE> badDri = good;
  const BYTE dri[] = {0xFF, 0xDD, 0x00, 0x05, 0x00, 0x01, 0x00};
  badDri.insert(badDri.begin() + static_cast<long>(sos), std::begin(dri), std::end(dri));

  struct Refusal {
    const char* name;
    std::vector<BYTE> data;
  } cases[] = {
      {"progressive", jpegref::Compress(picture, progressive)},
      {"12-bit precision", WithByte(good, sof + 4, 12)},
      {"truncated in the scan", std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
      {"truncated before EOI", std::vector<BYTE>(good.begin(), good.end() - 2)},
      {"corrupt Huffman data", CorruptScan(good)},
      {"4:1:1 sampling", jpegref::Compress(picture, o411)},
      {"no SOI", std::vector<BYTE>(good.begin() + 2, good.end())},
      {"two components", WithByte(good, sof + 9, 2)},
      {"16-bit quantisation table", WithByte(good, dqt + 4, 0x10)},
      {"Huffman table id 4", WithByte(good, dht + 4, 0x04)},
      {"Huffman counts beyond the segment", WithByte(good, dht + 5 + 8, 200)},
      {"restart interval segment of length 5", badDri},
      {"restart markers missing", noRestartMarkers},
      {"scan starts at coefficient 1", WithByte(good, sos + 2 + ((good[sos + 2] << 8) | good[sos + 3]) - 3, 1)},
      {"only SOI and EOI", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    Decoded d;
    int w = 0, h = 0;
    std::vector<BYTE> buffer(64 * 48 * 4, 0);
    BYTE* planes[3] = {buffer.data(), buffer.data() + 64 * 48 * 2, buffer.data() + 64 * 48 * 3};
    const int strides[3] = {128, 64, 64};
    CJpegDecoder decoder;
    EXPECT_FALSE(decoder.DecodeToPlanes(c.data.data(), c.data.size(), w, h, planes, strides)) << c.name;
  }
  // The untouched file decodes, and missing planes are refused.
  CJpegDecoder decoder;
  Decoded d;
  EXPECT_TRUE(DecodeOurs(good, d));
  BYTE* none[3] = {d.planes[0], nullptr, d.planes[2]};
  int w = 0, h = 0;
  EXPECT_FALSE(decoder.DecodeToPlanes(good.data(), good.size(), w, h, none, d.strides));
}

TEST(JpegDecoder, EveryTruncationFailsCleanly) {
  const auto jpeg = jpegref::Compress(jpegref::MakeTestPicture(48, 40), Options{});
  std::vector<BYTE> buffer(64 * 48 * 4, 0);
  BYTE* planes[3] = {buffer.data(), buffer.data() + 64 * 48 * 2, buffer.data() + 64 * 48 * 3};
  const int strides[3] = {64, 32, 32};
  CJpegDecoder decoder;
  for (size_t cut = 0; cut < jpeg.size(); ++cut) {
    int w = 0, h = 0;
    ASSERT_FALSE(decoder.DecodeToPlanes(jpeg.data(), cut, w, h, planes, strides)) << cut;
  }
}
