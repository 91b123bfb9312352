// Times the truecolor decoding and colour mapping of the largest previews and measures their working memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/counting_platform.h"
#include "platform/memory_platform.h"
#include "preview/color_numbers.h"
#include "preview/decode_truecolor.h"
#include "tests/support/drawing_builder.h"

namespace {

using dwg2sld::fixtures::Bytes;
using dwg2sld::fixtures::Rgb;

constexpr int kSide = 2560;  // the largest preview the CAD program writes is 2560 x 2560
constexpr std::size_t kPixels = std::size_t{kSide} * kSide;

using dwg2sld::bench::CountingPlatform;

// Every pixel a colour of its own, as often as chance gives.
std::vector<std::vector<Rgb>> Noise() {
  std::mt19937 random(20240607);
  std::vector<std::vector<Rgb>> rows(kSide, std::vector<Rgb>(kSide));
  for (auto& row : rows)
    for (Rgb& color : row) {
      const auto value = static_cast<std::uint32_t>(random());
      color = Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                  static_cast<std::uint8_t>(value)};
    }
  return rows;
}

// A line drawing on white: a frame, two diagonals and circles about the middle, in black, red and blue, with a
// grey edge along the circles as smoothing gives them.
std::vector<std::vector<Rgb>> Lines() {
  std::vector<std::vector<Rgb>> rows(kSide, std::vector<Rgb>(kSide, Rgb{255, 255, 255}));
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      Rgb& color = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      if (x == 10 || y == 10 || x == kSide - 11 || y == kSide - 11) color = Rgb{0, 0, 0};
      if (x == y || x == kSide - 1 - y) color = Rgb{255, 0, 0};
      const int dx = x - kSide / 2;
      const int dy = y - kSide / 2;
      for (const int radius : {200, 500, 900}) {
        const int distance = dx * dx + dy * dy - radius * radius;
        if (distance >= -radius && distance < radius) color = Rgb{0, 0, 255};
        if (distance >= radius && distance < 3 * radius) color = Rgb{160, 160, 224};
      }
    }
  return rows;
}

struct Picture {
  Bytes Data[2];                      // stored pixel data of 24 and 32 bits
  std::vector<std::uint32_t> Values;  // 0x00RRGGBB
};

Picture MakePicture(const std::vector<std::vector<Rgb>>& rows) {
  Picture picture;
  picture.Data[0] = dwg2sld::fixtures::TruecolorPixels(rows, 24);
  picture.Data[1] = dwg2sld::fixtures::TruecolorPixels(rows, 32);
  for (const auto& row : rows)
    for (const Rgb& color : row)
      picture.Values.push_back(std::uint32_t{color.Red} << 16 | std::uint32_t{color.Green} << 8 | color.Blue);
  return picture;
}

void SetCounters(benchmark::State& state, const CountingPlatform& platform) {
  state.counters["time_per_pixel"] = benchmark::Counter(
      static_cast<double>(kPixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["working_bytes_per_pixel"] = static_cast<double>(platform.Peak) / static_cast<double>(kPixels);
}

void Decode(benchmark::State& state, const Picture* picture, int bitCount) {
  const Bytes& data = picture->Data[bitCount == 32 ? 1 : 0];
  CountingPlatform platform;
  const std::size_t size = dwg2sld::TruecolorBufferSize(data.size(), kSide, kSide);
  auto* buffer = static_cast<std::uint8_t*>(std::malloc(size));  // the caller's buffer, not working memory
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buffer, data.data(), data.size());
    state.ResumeTiming();
    if (dwg2sld::DecodeTruecolor(platform, buffer, data.size(), kSide, kSide, static_cast<std::uint16_t>(bitCount), {})
            .Number != dwg2sld::kErrorNone) {
      state.SkipWithError("out of memory");
      break;
    }
    benchmark::DoNotOptimize(buffer[kPixels / 2]);
  }
  std::free(buffer);
  SetCounters(state, platform);
}

void Map(benchmark::State& state, const Picture* picture) {
  CountingPlatform platform;
  std::vector<std::uint8_t> numbers(kPixels);
  for (auto _ : state) {
    if (dwg2sld::MapTrueColors(platform, picture->Values.data(), kPixels, numbers.data(), {}).Number !=
        dwg2sld::kErrorNone) {
      state.SkipWithError("out of memory");
      break;
    }
    benchmark::DoNotOptimize(numbers[kPixels / 2]);
  }
  SetCounters(state, platform);
}

}  // namespace

int main(int argc, char** argv) {
  static const Picture noise = MakePicture(Noise());
  static const Picture lines = MakePicture(Lines());
  for (const auto& [name, picture] : {std::pair{"noise", &noise}, std::pair{"lines", &lines}}) {
    const std::string suffix = std::string("/") + name + "/2560x2560";
    benchmark::RegisterBenchmark(("MapTrueColors" + suffix).c_str(), Map, picture)->Unit(benchmark::kMillisecond);
    for (const int bitCount : {24, 32})
      benchmark::RegisterBenchmark(("DecodeTruecolor" + std::to_string(bitCount) + suffix).c_str(), Decode, picture,
                                   bitCount)
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
