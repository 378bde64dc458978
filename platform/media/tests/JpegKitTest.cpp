/*
 * Checks the JPEG building blocks against independent yardsticks: a double-precision inverse
 * transform, hand-worked table values, and round trips through encoder and decoder. The transform
 * tests run once per instruction set, chosen through a process-wide limit that the fixture sets
 * and puts back; the other tests run once. Random inputs come from fixed seeds, so a failing trial
 * number repeats on the next run.
 */
#include "platform/media/JpegKit.h"
#include "platform/media/KitCpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

using namespace imagekit;

namespace {

// Textbook inverse DCT in double precision, the yardstick for the fast one.
void ReferenceIdct(const short coef[64], const WORD quant[64], double out[64]) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
          // The zero-frequency term weighs 1/sqrt(2) in each direction. A lone DC of 50 with
          // quantiser 4 sums to 0.5 * 200 = 100, and 100 / 4 + 128 gives 153 everywhere.
          const double cu = u ? 1.0 : std::numbers::sqrt2 / 2;
          const double cv = v ? 1.0 : std::numbers::sqrt2 / 2;
          sum += cu * cv * coef[v * 8 + u] * quant[v * 8 + u] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                 std::cos((2 * y + 1) * v * std::numbers::pi / 16);
        }
      out[y * 8 + x] = sum / 4 + 128;
    }
}

// Returns void because ASSERT_TRUE requires it; the tables come back through the references. Both
// directions are built from the same specs, so their codes agree.
void StandardTables(JpegHuffmanDecoder& dc, JpegHuffmanDecoder& ac, JpegHuffmanEncoder& edc, JpegHuffmanEncoder& eac) {
  const auto& sdc = JpegStandardHuffman(JpegStdTable::DcLuma);
  const auto& sac = JpegStandardHuffman(JpegStdTable::AcLuma);
  ASSERT_TRUE(dc.Build(sdc.counts, sdc.values, sdc.valueCount));
  ASSERT_TRUE(ac.Build(sac.counts, sac.values, sac.valueCount));
  ASSERT_TRUE(edc.Build(sdc.counts, sdc.values, sdc.valueCount));
  ASSERT_TRUE(eac.Build(sac.counts, sac.values, sac.valueCount));
}

}  // namespace

TEST(JpegKit, StandardTablesHaveAsManyValuesAsCodes) {
  for (auto which : {JpegStdTable::DcLuma, JpegStdTable::AcLuma, JpegStdTable::DcChroma, JpegStdTable::AcChroma}) {
    const auto& t = JpegStandardHuffman(which);
    int total = 0;
    for (BYTE c : t.counts) total += c;
    EXPECT_EQ(total, t.valueCount);
  }
}

TEST(JpegKit, QualityScalingFollowsTheUsualRule) {
  BYTE out[64];
  JpegScaleQuantTable(kJpegLumaQuant, 50, out);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], kJpegLumaQuant[i]);
  // Factor 0 makes each value (0 + 50) / 100 = 0, which the lower clamp lifts to 1.
  JpegScaleQuantTable(kJpegLumaQuant, 100, out);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 1);
  JpegScaleQuantTable(kJpegLumaQuant, 0, out);  // clamped to quality 1: factor 5000
  // The base value 16 scales to 800 and is cut to the largest a byte holds.
  EXPECT_EQ(out[0], 255);
  JpegScaleQuantTable(kJpegLumaQuant, 75, out);  // factor 50
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 6);  // (11 * 50 + 50) / 100
}

// Runs a check once for every instruction set the processor has.
class JpegKitVariants : public testing::TestWithParam<InstructionSet> {
 protected:
  void SetUp() override {
    SetInstructionSetLimit(GetParam());
    // The limit only caps, so on a lesser processor the active set stays below the parameter and
    // the test is skipped instead of repeating a plainer variant.
    if (ActiveInstructionSet() != GetParam()) GTEST_SKIP() << "not on this processor";
  }
  // The limit outlives the test; raising it to the top value gives later tests the processor's
  // best again. GoogleTest calls this after a skip in SetUp too.
  void TearDown() override { SetInstructionSetLimit(InstructionSet::Avx2); }
};

INSTANTIATE_TEST_SUITE_P(InstructionSets, JpegKitVariants,
                         testing::Values(InstructionSet::Generic, InstructionSet::Sse2, InstructionSet::Avx2));

TEST_P(JpegKitVariants, InverseTransformMatchesTheTextbookTransform) {
  std::mt19937 rng(7);
  WORD quant[64];
  for (int i = 0; i < 64; ++i) quant[i] = static_cast<WORD>(1 + rng() % 30);
  JpegIdctTable table;
  JpegBuildIdctTable(quant, table);
  for (int trial = 0; trial < 200; ++trial) {
    short coef[64] = {};
    const int nonZero = 1 + trial % 20;
    // The cast to int comes before the subtraction, since unsigned arithmetic would wrap below
    // zero. Positions may repeat, so nonZero is an upper bound.
    for (int n = 0; n < nonZero; ++n) coef[kJpegZigZag[rng() % 20]] = static_cast<short>(int(rng() % 41) - 20);
    // Written last, as the loop above may have drawn index 0 as well.
    coef[0] = static_cast<short>(int(rng() % 121) - 60);
    double ref[64];
    ReferenceIdct(coef, quant, ref);
    BYTE out[8 * 10];
    // An index of 63 claims nothing about empty coefficients, and a stride of 10 shows whether
    // rows land by stride or by width.
    JpegIdct8x8(coef, 63, table, out, 10);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const double expect = std::clamp(ref[y * 8 + x], 0.0, 255.0);
        // Rounding to the nearest integer costs up to 0.5; the rest allows for float error.
        ASSERT_LE(std::abs(out[y * 10 + x] - expect), 0.51 + 1e-3) << trial << " " << y << "," << x;
      }
  }
}

TEST_P(JpegKitVariants, DcOnlyBlocksAndReducedOutputs) {
  WORD quant[64];
  std::fill(std::begin(quant), std::end(quant), WORD{4});
  JpegIdctTable table;
  JpegBuildIdctTable(quant, table);
  short coef[64] = {};
  coef[0] = 50;  // 50 * 4 / 8 = 25
  BYTE out[64];
  JpegIdct8x8(coef, 0, table, out, 8);
  for (BYTE v : out) EXPECT_EQ(v, 153);
  JpegIdctReduced(coef, 0, table, 8, 8, out, 1);
  EXPECT_EQ(out[0], 153);
  // A vertical ramp reduced 1 x 2: each output row is the mean of two rows.
  coef[8] = -20;
  BYTE full[64];
  // Natural index 8 is the third coefficient in zig-zag order, hence a lastIndex of 2.
  JpegIdct8x8(coef, 2, table, full, 8);
  BYTE half[32];
  JpegIdctReduced(coef, 2, table, 1, 2, half, 8);
  // The mean of two rounded samples can be off by 0.5 and the reduced sample by another 0.5, which
  // makes the tolerance 1.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_NEAR(half[y * 8 + x], (full[(2 * y) * 8 + x] + full[(2 * y + 1) * 8 + x]) / 2.0, 1.0);
}

TEST_P(JpegKitVariants, HalvedOutputsAreMeansOfTheTextbookTransform) {
  std::mt19937 rng(11);
  WORD quant[64];
  for (int i = 0; i < 64; ++i) quant[i] = static_cast<WORD>(1 + rng() % 30);
  JpegIdctTable table;
  JpegBuildIdctTable(quant, table);
  for (int trial = 0; trial < 200; ++trial) {
    short coef[64] = {};
    const int nonZero = 1 + trial % 30;
    // Starts at zig-zag index 1, so the DC set below is never overwritten.
    for (int n = 0; n < nonZero; ++n) coef[kJpegZigZag[1 + rng() % 40]] = static_cast<short>(int(rng() % 61) - 30);
    coef[0] = static_cast<short>(int(rng() % 161) - 80);
    double ref[64];
    ReferenceIdct(coef, quant, ref);
    for (const int reduceX : {1, 2}) {
      const int outW = 8 / reduceX;
      BYTE out[4 * 12];
      // The fill value marks the bytes between the row's end and the stride of 12, checked below:
      // 4 per row at full width, 8 at half.
      std::fill(std::begin(out), std::end(out), BYTE{0xEE});
      JpegIdctReduced(coef, 63, table, reduceX, 2, out, 12);
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < outW; ++x) {
          double sum = 0;
          // Averages the unclamped reference, then clamps the mean. With reduceX 2, output y 1, x
          // 3 covers rows 2 to 3 and columns 6 to 7.
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < reduceX; ++dx) sum += ref[(2 * y + dy) * 8 + reduceX * x + dx];
          const double expect = std::clamp(sum / (2 * reduceX), 0.0, 255.0);
          ASSERT_LE(std::abs(out[y * 12 + x] - expect), 0.51 + 1e-3)
              << trial << " reduceX " << reduceX << " at " << y << "," << x;
        }
        for (int x = outW; x < 12; ++x) ASSERT_EQ(out[y * 12 + x], 0xEE) << "written past the row";
      }
    }
  }
}

TEST_P(JpegKitVariants, ForwardThenInverseTransformReproducesTheSamples) {
  BYTE quant[64];
  // Quantisers of 1 leave rounding to whole coefficients as the only quantisation loss.
  std::fill(std::begin(quant), std::end(quant), BYTE{1});
  JpegFdctTable fdct;
  JpegBuildFdctTable(quant, fdct);
  WORD wq[64];
  std::fill(std::begin(wq), std::end(wq), WORD{1});
  JpegIdctTable idct;
  JpegBuildIdctTable(wq, idct);
  BYTE block[64];
  for (int i = 0; i < 64; ++i) block[i] = static_cast<BYTE>((i * 37) % 256);
  short coef[64];
  float raw[64];
  JpegFdctQuant8x8(block, 8, fdct, coef, raw);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(coef[i], raw[i], 0.5f);
  BYTE back[64];
  JpegIdct8x8(coef, 63, idct, back, 8);
  for (int i = 0; i < 64; ++i) EXPECT_LE(std::abs(back[i] - block[i]), 1) << i;
}

TEST(JpegKit, BlocksSurviveHuffmanCodingWithStuffingAndMarkers) {
  JpegHuffmanDecoder dc, ac;
  JpegHuffmanEncoder edc, eac;
  StandardTables(dc, ac, edc, eac);
  std::mt19937 rng(3);
  std::vector<std::vector<short>> blocks;
  for (int b = 0; b < 300; ++b) {
    std::vector<short> coef(64, 0);
    // DC lies in -1023..1023, so differences between blocks reach 2046 in size and need up to 11
    // magnitude bits.
    coef[0] = static_cast<short>(int(rng() % 2047) - 1023);
    const int n = b % 64;
    for (int i = 0; i < n; ++i) {
      // Every fifth draw may need 10 magnitude bits, the others at most 3, mixing long and short
      // codes in one block.
      const int mag = 1 + rng() % (i % 5 == 0 ? 1023 : 7);
      coef[kJpegZigZag[1 + rng() % 63]] = static_cast<short>(rng() % 2 ? mag : -mag);
    }
    blocks.push_back(coef);
  }
  std::vector<BYTE> buf(300 * 64 * 4);
  JpegBitWriter writer(buf.data(), buf.data() + buf.size());
  int pred = 0;
  for (const auto& b : blocks) writer.EncodeBlock(edc, eac, pred, b.data());
  writer.Flush();
  ASSERT_TRUE(writer.Ok());
  std::vector<BYTE> data(buf.data(), writer.Position());
  data.push_back(0xFF);
  data.push_back(0xD9);  // EOI stops the reader
  JpegBitReader reader;
  reader.Start(data.data(), data.data() + data.size());
  // Blocks carry DC differences, so the decoder must begin from the same predictor as the encoder
  // did.
  pred = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    short coef[64] = {};
    int last = -1;
    ASSERT_TRUE(reader.DecodeBlock(dc, ac, pred, coef, last)) << b;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(coef[i], blocks[b][i]) << b << " " << i;
    int expectLast = 0;
    for (int k = 1; k < 64; ++k)
      if (blocks[b][kJpegZigZag[k]]) expectLast = k;
    EXPECT_EQ(last, expectLast);
  }
  EXPECT_TRUE(reader.AtMarker());
  EXPECT_FALSE(reader.PastEnd());
  EXPECT_FALSE(reader.RanOut()) << "the buffered pad bits were not used";
  EXPECT_EQ(reader.Position(), data.data() + data.size() - 2);
  // One block more than the data holds decodes from the zero bits fed in
  // front of the marker: the reader says so.
  short extra[64] = {};
  int last = 0;
  // The result is ignored: what the zero bits decode to does not matter here, only that they were
  // taken.
  reader.DecodeBlock(dc, ac, pred, extra, last);
  EXPECT_TRUE(reader.RanOut());
  // Restarting at the very end shows that the count of used pad bits is dropped with the buffer.
  reader.Restart(data.data() + data.size());
  EXPECT_FALSE(reader.RanOut());
}

TEST(JpegKit, WriterReportsAFullBuffer) {
  JpegHuffmanDecoder dc, ac;
  JpegHuffmanEncoder edc, eac;
  StandardTables(dc, ac, edc, eac);
  short coef[64];
  // Every value needs at least 7 magnitude bits, so 64 of them take 56 bytes before any Huffman
  // code, against 8 available.
  for (int i = 0; i < 64; ++i) coef[i] = static_cast<short>(100 + i);
  BYTE small[8];
  JpegBitWriter writer(small, small + sizeof small);
  int pred = 0;
  writer.EncodeBlock(edc, eac, pred, coef);
  EXPECT_FALSE(writer.Ok());
}

TEST(JpegKit, HuffmanTableBuildRejectsImpossibleCounts) {
  JpegHuffmanDecoder dec;
  BYTE values[256] = {};
  // One bit allows two codes, not three.
  BYTE threeOfOneBit[16] = {3};
  EXPECT_FALSE(dec.Build(threeOfOneBit, values, 256));
  // 255 codes each of 9 and 10 bits would fit the code space, but 510 values exceed the limit of
  // 256.
  BYTE tooMany[16] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255};
  EXPECT_FALSE(dec.Build(tooMany, values, 256));
  BYTE fine[16] = {0, 2};
  EXPECT_TRUE(dec.Build(fine, values, 2));
  EXPECT_FALSE(dec.Build(fine, values, 1));  // fewer values than codes
}

TEST(JpegKit, CorruptCodeIsAnErrorNotACrash) {
  // A table with a single 1-bit code "0": a stream of one bits matches nothing.
  BYTE counts[16] = {1};
  BYTE values[1] = {0};
  JpegHuffmanDecoder dc;
  ASSERT_TRUE(dc.Build(counts, values, 1));
  // 0xFE begins with a one bit, yet is not 0xFF, which would bring in stuffing or a marker.
  const BYTE data[] = {0xFE, 0xFE, 0xFE, 0xFE};
  JpegBitReader reader;
  reader.Start(data, data + sizeof data);
  short coef[64] = {};
  int pred = 0, last = 0;
  EXPECT_FALSE(reader.DecodeBlock(dc, dc, pred, coef, last));
}
