// Times whole conversions in process: drawing bytes in, slide bytes out, on the in-memory platform.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/canvases.h"
#include "driver/driver.h"
#include "platform/memory_platform.h"

namespace {

using dwg2sld::bench::BenchDrawing;

constexpr char kDrawingName[] = "drawing.dwg";
constexpr char kSlideName[] = "drawing.sld";

void Convert(benchmark::State& state, const BenchDrawing& drawing) {
  dwg2sld::MemoryPlatform platform;
  platform.AddFile(kDrawingName, drawing.Drawing);
  const std::vector<std::string> arguments = {kDrawingName, kSlideName};
  std::size_t slideSize = 0;
  for (auto _ : state) {
    // Each run starts without a slide, as a first conversion does, and with an empty call log.
    platform.Files.erase(kSlideName);
    platform.CallLog.clear();
    platform.Console.clear();
    const int status = dwg2sld::RunConverter(platform, arguments);
    benchmark::DoNotOptimize(status);
    if (status != 0) {
      state.SkipWithError("the conversion failed");
      return;
    }
    slideSize = platform.Files[kSlideName].Bytes.size();
  }
  const double pixels = static_cast<double>(drawing.Width) * drawing.Height;
  const double vectors = static_cast<double>((slideSize - 33) / 10);  // header and end record, 10 bytes a vector
  state.counters["pixels"] = pixels;
  state.counters["vectors"] = vectors;
  state.counters["time_per_pixel"] =
      benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["vectors_per_second"] = benchmark::Counter(vectors, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<BenchDrawing> drawings = dwg2sld::bench::BenchDrawings();
  for (const BenchDrawing& drawing : drawings) {
    benchmark::RegisterBenchmark(("Convert/" + drawing.Name).c_str(), Convert, drawing)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
