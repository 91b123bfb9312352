// The run extraction done by the plain reference sweep, linked in place of the fast one for comparisons.
#include "slide/vector_sink.h"
#include "vectorise/extract_runs.h"
#include "vectorise/reference_sweep.h"

namespace dwg2sld {

template <RunSink Sink>
Error ExtractRuns(const CanvasView& canvas, Platform&, Sink& sink) {
  return ReferenceSweep(canvas, [&sink](std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2,
                                        std::uint8_t color) { return sink.Run(x1, y1, x2, y2, color); });
}

template Error ExtractRuns<SlideVectorSink>(const CanvasView& canvas, Platform& platform, SlideVectorSink& sink);
template Error ExtractRuns<CentredVectorSink>(const CanvasView& canvas, Platform& platform, CentredVectorSink& sink);

}  // namespace dwg2sld
