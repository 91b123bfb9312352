// The run extraction instantiated for the slide writer's sink: the one place that knows both.
#include "slide/vector_sink.h"
#include "vectorise/extract_runs_impl.h"

namespace dwg2sld {

template Error ExtractRuns<SlideVectorSink>(const CanvasView& canvas, Platform& platform, SlideVectorSink& sink);
template Error ExtractRuns<CentredVectorSink>(const CanvasView& canvas, Platform& platform, CentredVectorSink& sink);

}  // namespace dwg2sld
