// Decode time of our JPEG decoder against libjpeg-turbo on the same files,
// both into planar YCbCr (no colour conversion), single-threaded. After the
// runs the ratio ours / libjpeg-turbo is printed per picture size.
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
  const char* name;
  int width, height;
  std::vector<BYTE> jpeg;
};

std::vector<Sample>& Samples() {
  static std::vector<Sample> samples = [] {
    std::vector<Sample> s = {{"CIF", 352, 288, {}}, {"4CIF", 704, 576, {}}, {"1080p", 1920, 1080, {}}};
    for (auto& x : s) {
      jpegref::Options options;  // 4:2:0
      options.quality = 85;
      x.jpeg = jpegref::Compress(jpegref::MakeTestPicture(x.width, x.height, 11), options);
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
  const int cw = (s.width + 1) / 2, ch = (s.height + 1) / 2;
  std::vector<BYTE> buffer(static_cast<size_t>(s.width) * s.height + 2 * static_cast<size_t>(cw) * ch);
  unsigned char* planes[3] = {buffer.data(), buffer.data() + s.width * s.height,
                              buffer.data() + s.width * s.height + cw * ch};
  int strides[3] = {s.width, cw, cw};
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

// Several repetitions: the ratio takes the fastest of each, which is the
// least disturbed by other work on a shared machine.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_Ours)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibjpegTurbo)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);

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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nJPEG decode, ours / libjpeg-turbo (goal: at most 1.30):\n");
  for (const auto& s : Samples()) {
    const auto it = reporter.times.find(s.name);
    if (it == reporter.times.end() || it->second[1] <= 0) continue;
    std::printf("  %-6s %5d x %-5d  %8.0f us  %8.0f us  ratio %.2f\n", s.name, s.width, s.height, it->second[0],
                it->second[1], it->second[0] / it->second[1]);
  }
  benchmark::Shutdown();
  return 0;
}
