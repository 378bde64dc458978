// Decode time of our JPEG decoder against libjpeg-turbo on the same files,
// both into planar YCbCr (no colour conversion), single-threaded, for 4:2:0,
// 4:2:2 and 4:4:4 files. Ours always gives 4:2:0 (chroma reduced while it
// is decoded), libjpeg-turbo the file's own sampling. After the runs the
// ratio ours / libjpeg-turbo is printed per picture size and sampling.
#include "JpegReference.h"
#include "client/media/JpegDecoder.h"
#include "client/media/PlanarPicture.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Sample {
  std::string name;
  int width, height;
  std::vector<BYTE> jpeg;
};

// Every size in 4:2:0, 4:2:2 and 4:4:4 at quality 85; benchmark argument i
// is sample i.
std::vector<Sample>& Samples() {
  static std::vector<Sample> samples = [] {
    struct Size {
      const char* name;
      int width, height;
    } const sizes[] = {{"CIF", 352, 288}, {"4CIF", 704, 576}, {"1080p", 1920, 1080}};
    struct Sampling {
      const char* name;
      int lumaH, lumaV;
    } const samplings[] = {{"4:2:0", 2, 2}, {"4:2:2", 2, 1}, {"4:4:4", 1, 1}};
    std::vector<Sample> s;
    for (const auto& sampling : samplings) {
      for (const auto& size : sizes) {
        jpegref::Options options;
        options.quality = 85;
        options.lumaH = sampling.lumaH;
        options.lumaV = sampling.lumaV;
        s.push_back({std::string(size.name) + " " + sampling.name, size.width, size.height,
                     jpegref::Compress(jpegref::MakeTestPicture(size.width, size.height, 11), options)});
      }
    }
    return s;
  }();
  return samples;
}

void BM_Ours(benchmark::State& state) {
  const Sample& s = Samples()[state.range(0)];
  int w = 0, h = 0;
  CJpegDecoder::GetImageSize(s.jpeg.data(), s.jpeg.size(), w, h);
  std::vector<BYTE> buffer(static_cast<size_t>(w) * h * 3 / 2);
  BYTE* planes[3];
  int strides[3];
  Yv12PlaneSet(buffer.data(), w, h, planes, strides);
  CJpegDecoder decoder;
  for (auto _ : state) {
    int dw = 0, dh = 0;
    if (!decoder.DecodeToPlanes(s.jpeg.data(), s.jpeg.size(), dw, dh, planes, strides)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetLabel(s.name);
}

void BM_LibjpegTurbo(benchmark::State& state) {
  const Sample& s = Samples()[state.range(0)];
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  tjDecompressHeader3(tj, s.jpeg.data(), s.jpeg.size(), &w, &h, &subsamp, &colorspace);
  std::vector<BYTE> buffer(tjBufSizeYUV2(w, 1, h, subsamp));
  unsigned char* planes[3];
  int strides[3];
  std::size_t offset = 0;
  for (int i = 0; i < 3; ++i) {
    planes[i] = buffer.data() + offset;
    strides[i] = tjPlaneWidth(i, w, subsamp);
    offset += static_cast<std::size_t>(strides[i]) * tjPlaneHeight(i, h, subsamp);
  }
  for (auto _ : state) {
    if (tjDecompressToYUVPlanes(tj, s.jpeg.data(), s.jpeg.size(), planes, s.width, strides, s.height, 0) != 0) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  tjDestroy(tj);
  state.SetLabel(s.name);
}

// Several repetitions, run in random order between the two decoders (see
// main): the ratio takes the fastest of each, which is the least disturbed
// by other work on a shared machine.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Ours)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibjpegTurbo)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);

// Collects the fastest repetition's CPU time per iteration of each
// benchmark for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min" || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      const bool ours = name.rfind("BM_Ours", 0) == 0;
      times[run.report_label][ours ? 0 : 1] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double[2]> times;  // value-initialised: 0 = none yet
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of both decoders interleaved, so that a burst of load from
  // elsewhere falls on both sides of the ratio; a flag given on the
  // command line comes later and wins.
  std::vector<char*> args(argv, argv + argc);
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nJPEG decode, ours / libjpeg-turbo (goal: at most 1.30):\n");
  for (const auto& s : Samples()) {
    const auto it = reporter.times.find(s.name);
    if (it == reporter.times.end() || it->second[1] <= 0) continue;
    std::printf("  %-12s %5d x %-5d  %8.0f us  %8.0f us  ratio %.2f\n", s.name.c_str(), s.width, s.height,
                it->second[0], it->second[1], it->second[0] / it->second[1]);
  }
  benchmark::Shutdown();
  return 0;
}
