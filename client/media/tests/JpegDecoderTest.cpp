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

namespace {

// Planes of one decode compared over the picture (luma w x h, chroma
// w/2 x h/2 of the rounded size).
bool SamePlanes(const Decoded& a, const Decoded& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int i = 0; i < 3; ++i) {
    const int w = i == 0 ? a.width : a.width / 2;
    const int h = i == 0 ? a.height : a.height / 2;
    for (int y = 0; y < h; ++y)
      if (!std::equal(a.planes[i] + y * a.strides[i], a.planes[i] + y * a.strides[i] + w,
                      b.planes[i] + y * b.strides[i]))
        return false;
  }
  return true;
}

// The file with the entropy-coded data of its (first) scan cut to 'keep'
// bytes and 'tail' put in place of the rest of the scan.
std::vector<BYTE> CutScan(const std::vector<BYTE>& jpeg, size_t keep, std::vector<BYTE> tail) {
  const size_t sos = FindMarker(jpeg, 0xDA);
  const size_t data = sos + 2 + ((jpeg[sos + 2] << 8) | jpeg[sos + 3]);
  std::vector<BYTE> out(jpeg.begin(), jpeg.begin() + static_cast<long>(data + keep));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace

TEST(JpegDecoder, DataThatStopsBeforeTheLastBlockIsRefused) {
  const auto picture = jpegref::MakeTestPicture(64, 48);
  const auto good = jpegref::Compress(picture, Options{});
  Options r2;
  r2.restartInterval = 2;
  const auto withRestarts = jpegref::Compress(picture, r2);
  // The scan's data, up to the EOI at the end.
  const size_t sos = FindMarker(good, 0xDA);
  const size_t scanBytes = good.size() - 2 - (sos + 2 + ((good[sos + 2] << 8) | good[sos + 3]));
  // Five bytes taken out in front of the first RST: that interval's last
  // blocks have no data.
  std::vector<BYTE> shortInterval = withRestarts;
  const size_t rst = FindMarker(withRestarts, 0xD0);
  ASSERT_NE(rst, std::string::npos);
  shortInterval.erase(shortInterval.begin() + static_cast<long>(rst) - 5, shortInterval.begin() + static_cast<long>(rst));
  // A frame header ten times as tall as the data behind it.
  const size_t sof = FindMarker(good, 0xC0);
  const auto tall = WithByte(WithByte(good, sof + 5, 480 >> 8), sof + 6, 480 & 0xFF);
  const BYTE app[] = {0xFF, 0xE1, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9};

  struct Refusal {
    const char* name;
    std::vector<BYTE> data;
  } cases[] = {
      {"EOI half way", CutScan(good, scanBytes / 2, {0xFF, 0xD9})},
      {"EOI one byte early", CutScan(good, scanBytes - 1, {0xFF, 0xD9})},
      {"RST half way", CutScan(good, scanBytes / 2, {0xFF, 0xD0, 0xFF, 0xD9})},
      {"APP segment half way", CutScan(good, scanBytes / 2, std::vector<BYTE>(std::begin(app), std::end(app)))},
      {"restart interval cut short", shortInterval},
      {"frame header taller than the data", tall},
  };
  for (const auto& c : cases) {
    Decoded d;
    EXPECT_FALSE(DecodeOurs(c.data, d)) << c.name;
  }
  Decoded d;
  EXPECT_TRUE(DecodeOurs(good, d));
  EXPECT_TRUE(DecodeOurs(withRestarts, d));
}

TEST(JpegDecoder, SamplingFactorsAreTakenAsTheHeaderGivesThem) {
  // The same 4:4:4 and 4:2:2 pictures with their factors written doubled:
  // an interleaved MCU then holds two blocks of every component.
  const auto picture = jpegref::MakeTestPicture(100, 70, 3);
  Options o444, o444wide, o444tall;
  o444.lumaH = o444.lumaV = 1;
  o444wide.lumaH = o444wide.cbH = o444wide.crH = 2;
  o444wide.lumaV = 1;
  o444tall.lumaV = o444tall.cbV = o444tall.crV = 2;
  o444tall.lumaH = 1;
  struct Same {
    const char* name;
    Options file, plain;
  } same[] = {
      {"2x1 2x1 2x1", o444wide, o444},
      {"1x2 1x2 1x2", o444tall, o444},
  };
  for (const auto& c : same) {
    SCOPED_TRACE(c.name);
    const auto file = jpegref::Compress(picture, c.file);
    jpegref::Picture check;
    ASSERT_TRUE(jpegref::DecodeRgb(file, check)) << "libjpeg-turbo reads it";
    Decoded ours, plain;
    ASSERT_TRUE(DecodeOurs(file, ours));
    ASSERT_TRUE(DecodeOurs(jpegref::Compress(picture, c.plain), plain));
    EXPECT_TRUE(SamePlanes(ours, plain));
  }

  // Layouts that cannot be brought to 4:2:0 correctly, or that need more
  // than six blocks per MCU, are refused.
  Options lumaBelowChroma;  // luma 1x1, Cb 1x2, Cr 1x1: luma covers half the frame
  lumaBelowChroma.lumaH = lumaBelowChroma.lumaV = 1;
  lumaBelowChroma.cbV = 2;
  Options eightBlocks;  // 2x2, 1x2, 1x2: 4:2:2 in an MCU of eight blocks
  eightBlocks.cbV = eightBlocks.crV = 2;
  const auto good = jpegref::Compress(picture, Options{});
  const size_t sof = FindMarker(good, 0xC0);
  // One scan per component, so that no MCU limit stands in front of the
  // ratio check: luma 3x1 against chroma 2x1 is chroma at 2/3 of the width.
  Options separate;
  separate.scanPerComponent = true;
  const auto separateFile = jpegref::Compress(picture, separate);
  const size_t sof2 = FindMarker(separateFile, 0xC0);
  const auto thirds = WithByte(WithByte(WithByte(separateFile, sof2 + 11, 0x31), sof2 + 14, 0x21), sof2 + 17, 0x21);
  struct Refusal {
    const char* name;
    std::vector<BYTE> data;
  } refused[] = {
      {"luma sampled below Cb", jpegref::Compress(picture, lumaBelowChroma)},
      {"2x2 1x2 1x2 (eight blocks)", jpegref::Compress(picture, eightBlocks)},
      {"luma 3x1 against chroma 2x1", thirds},
      {"2x2 2x2 2x2 (twelve blocks)", WithByte(WithByte(good, sof + 14, 0x22), sof + 17, 0x22)},
  };
  for (const auto& c : refused) {
    Decoded d;
    EXPECT_FALSE(DecodeOurs(c.data, d)) << c.name;
  }
}

TEST(JpegDecoder, EveryComponentNeedsItsScan) {
  const auto picture = jpegref::MakeTestPicture(80, 64, 5);
  Options separate;
  separate.scanPerComponent = true;
  const auto file = jpegref::Compress(picture, separate);
  Decoded ours, interleaved;
  ASSERT_TRUE(DecodeOurs(file, ours));
  ASSERT_TRUE(DecodeOurs(jpegref::Compress(picture, Options{}), interleaved));
  EXPECT_TRUE(SamePlanes(ours, interleaved));

  // Scans are found by their SOS; one is cut out up to the next marker
  // segment (the next SOS or EOI).
  std::vector<size_t> scans;
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) scans.push_back(i);
  ASSERT_EQ(scans.size(), 3u);
  const auto without = [&](size_t k) {
    std::vector<BYTE> out(file.begin(), file.begin() + static_cast<long>(scans[k]));
    const size_t next = k + 1 < scans.size() ? scans[k + 1] : file.size() - 2;
    out.insert(out.end(), file.begin() + static_cast<long>(next), file.end());
    return out;
  };
  // A decoder that has just shown a picture of other colours: its work
  // buffer must not lend them to the picture without Cb or Cr.
  jpegref::Picture other = picture;
  for (size_t i = 0; i < other.rgb.size(); i += 3) other.rgb[i] = 255 - other.rgb[i];
  const auto otherFile = jpegref::Compress(other, Options{});
  CJpegDecoder decoder;
  std::vector<BYTE> dib(DibStride24(80) * 64);
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    int w = 80, h = 64;
    ASSERT_TRUE(decoder.DecodeToDib(otherFile.data(), otherFile.size(), w, h, dib.data()));
    const auto missing = without(k);
    w = 80;
    h = 64;
    EXPECT_FALSE(decoder.DecodeToDib(missing.data(), missing.size(), w, h, dib.data()));
    Decoded d;
    EXPECT_FALSE(DecodeOurs(missing, d));
  }
}
