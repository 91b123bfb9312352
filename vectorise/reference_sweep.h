// The plain run extraction, every line read pixel by pixel in all nine passes: the definition that the fast
// extraction, its tests, the fuzz targets and the benchmarks are held to.
#pragma once

#include <cstdint>

#include "core/error.h"
#include "vectorise/extract_runs.h"

namespace dwg2sld {

// Sweeps the rows (kHorizontal) or the columns of the canvas; emits each run longer than threshold and clears it.
template <bool kHorizontal, typename Emit>
Error ReferenceSweepLines(const CanvasView& canvas, int threshold, Emit& emit) {
  const std::int64_t rowLength = canvas.Width;
  const std::int32_t lines = kHorizontal ? canvas.Height : canvas.Width;
  const std::int32_t n = kHorizontal ? canvas.Width : canvas.Height;
  const std::int64_t stride = kHorizontal ? 1 : rowLength;
  for (std::int32_t line = 0; line < lines; ++line) {
    std::uint8_t* base = canvas.Pixels + (kHorizontal ? line * rowLength : line);
    std::int32_t i = 0;
    while (i < n) {
      const std::uint8_t color = base[i * stride];
      std::int32_t j = i + 1;
      while (j < n && base[j * stride] == color) ++j;
      if (color != 0 && j - 1 - i >= threshold) {
        const auto fixed = static_cast<std::uint16_t>(line + 1 + (kHorizontal ? canvas.OffsetY : canvas.OffsetX));
        const std::int32_t offset = kHorizontal ? canvas.OffsetX : canvas.OffsetY;
        const auto from = static_cast<std::uint16_t>(i + 1 + offset);
        const auto to = static_cast<std::uint16_t>(j + offset);
        if (kHorizontal) {
          DWG2SLD_TRY(emit(from, fixed, to, fixed, color));
        } else {
          DWG2SLD_TRY(emit(fixed, from, fixed, to, color));
        }
        for (std::int32_t k = i; k < j; ++k) base[k * stride] = 0;
      }
      i = j;
    }
  }
  return kOk;
}

// The nine passes with thresholds 128, 64, ..., 1, 0, each a horizontal then a vertical sweep. emit(x1, y1, x2,
// y2, colour) takes each vector, positions as a RunSink's Run takes them, and returns an Error; the first
// failure ends the sweep. The canvas is left all 0.
template <typename Emit>
Error ReferenceSweep(const CanvasView& canvas, Emit&& emit) {
  for (int threshold = kFirstRunThreshold; threshold >= 0; threshold = threshold > 0 ? threshold / 2 : -1) {
    DWG2SLD_TRY(ReferenceSweepLines<true>(canvas, threshold, emit));
    DWG2SLD_TRY(ReferenceSweepLines<false>(canvas, threshold, emit));
  }
  return kOk;
}

}  // namespace dwg2sld
