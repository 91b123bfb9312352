// Times the curves of a drawing's entities drawn as chords: arcs and ellipses, splines, their boxes, fit points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "entities/curves.h"

namespace {

using dwg2sld::SplineData;
using dwg2sld::Vec2;

constexpr double kPi = std::numbers::pi;
// The tolerance the entity drawing asks for: a fraction of a slide dot, here in dots.
constexpr double kTolerance = 0.5;

// A circle or an arc of the given radius in dots: a whole frame's (2000) down to a symbol's small arc (5).
void BM_Arc(benchmark::State& state) {
  const double radius = static_cast<double>(state.range(0));
  const double span = state.range(1) == 0 ? 2 * kPi : kPi / 2;
  std::vector<Vec2> out;
  out.reserve(1 << 16);
  std::size_t points = 0;
  for (auto _ : state) {
    out.clear();
    dwg2sld::TessellateConic({100, 200}, {radius, 0}, {0, radius}, 0.3, 0.3 + span, kTolerance, out);
    benchmark::DoNotOptimize(out.data());
    points += out.size();
  }
  state.counters["points"] = static_cast<double>(out.size());
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Arc)->ArgsProduct({{5, 50, 500, 2000}, {0, 1}});

void BM_ArcExtents(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(dwg2sld::ConicExtents({100, 200}, {1200, 300}, {-50, 200}, 0.3, 4.0));
  }
}
BENCHMARK(BM_ArcExtents);

// A wavy cubic of 64 knot spans across the frame, plain or with weights.
SplineData Wave(bool rational) {
  SplineData s;
  s.Degree = 3;
  for (int i = 0; i < 67; ++i) {
    s.Control.push_back({i * 60.0, i % 2 == 0 ? 0.0 : 400.0});
    if (rational) s.Weights.push_back(i % 3 == 0 ? 2.0 : 0.7);
  }
  for (int i = 0; i < 71; ++i) s.Knots.push_back(i < 4 ? 0 : i > 66 ? 64 : i - 3);
  return s;
}

void BM_Spline(benchmark::State& state) {
  const SplineData s = Wave(state.range(0) == 1);
  std::vector<Vec2> out;
  out.reserve(1 << 16);
  std::size_t points = 0;
  for (auto _ : state) {
    out.clear();
    dwg2sld::TessellateSpline(s, kTolerance, out);
    benchmark::DoNotOptimize(out.data());
    points += out.size();
  }
  state.counters["points"] = static_cast<double>(out.size());
  state.counters["points/s"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Spline)->Arg(0)->Arg(1);

void BM_SplineExtents(benchmark::State& state) {
  const SplineData s = Wave(state.range(0) == 1);
  for (auto _ : state) benchmark::DoNotOptimize(dwg2sld::SplineExtents(s));
}
BENCHMARK(BM_SplineExtents)->Arg(0)->Arg(1);

// A curve through 1,000 fit points of a wave.
void BM_FitPoints(benchmark::State& state) {
  std::vector<Vec2> fit;
  for (int i = 0; i < 1000; ++i) fit.push_back({i * 4.0, 300 * std::sin(i * 0.1)});
  SplineData s;
  for (auto _ : state) {
    dwg2sld::SplineThroughFitPoints(fit, nullptr, nullptr, &s);
    benchmark::DoNotOptimize(s.Control.data());
  }
}
BENCHMARK(BM_FitPoints);

}  // namespace

BENCHMARK_MAIN();
