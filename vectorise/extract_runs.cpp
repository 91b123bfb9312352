// The canvas cut into coloured horizontal and vertical runs, longest first.
#include "vectorise/extract_runs.h"

#include <cstdint>

#include "slide/slide_writer.h"

namespace dwg2sld {
namespace {

// Sweeps lines of length n, stride apart in the canvas, lines apart from each other; emits each run longer than
// threshold and clears it.
template <bool kHorizontal>
Error Sweep(ConversionContext& context, int threshold) {
  const BitmapGeometry& g = context.Geometry;
  const std::int64_t width = g.Width;
  const std::int32_t lines = kHorizontal ? g.Height : g.Width;
  const std::int32_t n = kHorizontal ? g.Width : g.Height;
  const std::int64_t stride = kHorizontal ? 1 : width;
  for (std::int32_t line = 0; line < lines; ++line) {
    std::uint8_t* base = context.Canvas + (kHorizontal ? line * width : line);
    std::int32_t i = 0;
    while (i < n) {
      const std::uint8_t color = base[i * stride];
      std::int32_t j = i + 1;
      while (j < n && base[j * stride] == color) ++j;
      if (color != 0 && j - 1 - i >= threshold) {
        // Positions count from 1, and the frame offsets place the picture in its frame.
        const auto fixed = static_cast<std::uint16_t>(line + 1 + (kHorizontal ? g.OffsetY : g.OffsetX));
        const std::int32_t offset = kHorizontal ? g.OffsetX : g.OffsetY;
        const auto from = static_cast<std::uint16_t>(i + 1 + offset);
        const auto to = static_cast<std::uint16_t>(j + offset);
        if (kHorizontal) {
          DWG2SLD_TRY(AddVector(context, from, fixed, to, fixed, color));
        } else {
          DWG2SLD_TRY(AddVector(context, fixed, from, fixed, to, color));
        }
        for (std::int32_t k = i; k < j; ++k) base[k * stride] = 0;
      }
      i = j;
    }
  }
  return kOk;
}

}  // namespace

Error ExtractRuns(ConversionContext& context) {
  for (int threshold = kFirstRunThreshold; threshold >= 0; threshold = threshold > 0 ? threshold / 2 : -1) {
    DWG2SLD_TRY(Sweep<true>(context, threshold));
    DWG2SLD_TRY(Sweep<false>(context, threshold));
  }
  return kOk;
}

}  // namespace dwg2sld
