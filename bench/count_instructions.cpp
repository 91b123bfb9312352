// One conversion of a named benchmark drawing on the in-memory platform (with --all-releases for the drawings of
// later releases), or the run extraction alone of a named benchmark canvas, for counting its instructions under
// callgrind (the script toggles collection on around RunConverter or ExtractRuns).
#include <cstdio>
#include <string>
#include <vector>

#include "bench/canvases.h"
#include "core/conversion_context.h"
#include "driver/driver.h"
#include "platform/memory_platform.h"
#include "slide/slide_file.h"
#include "slide/slide_writer.h"
#include "slide/vector_sink.h"
#include "vectorise/extract_runs.h"

namespace {

// The canvas's runs into a slide on the in-memory platform; prints its name, pixels and vectors.
int ExtractCanvas(dwg2sld::bench::BenchCanvas& canvas) {
  dwg2sld::MemoryPlatform platform;
  dwg2sld::ConversionContext context(platform);
  dwg2sld::SlideFile file(context);
  context.SlideName = "canvas.sld";
  dwg2sld::SlideVectorSink sink(context, file);
  const dwg2sld::CanvasView view{canvas.Pixels.data(), canvas.Width, canvas.Height, 0, 0};
  if (dwg2sld::BeginSlide(file, 160, 120) || dwg2sld::ExtractRuns(view, platform, sink) ||
      dwg2sld::FinishSlide(context, file))
    return 1;
  const std::size_t slideSize = platform.Files["canvas.sld"].Bytes.size();
  std::printf("%s %d %zu 0\n", canvas.Name.c_str(), canvas.Width * canvas.Height, (slideSize - 33) / 10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: count_instructions DRAWING|CANVAS\n", stderr);
    return 2;
  }
  dwg2sld::bench::BenchCanvas canvas = dwg2sld::bench::FindBenchCanvas(argv[1]);
  if (!canvas.Pixels.empty()) return ExtractCanvas(canvas);
  std::vector<std::string> arguments = {"drawing.dwg", "drawing.sld"};
  dwg2sld::bench::BenchDrawing drawing = dwg2sld::bench::FindBenchDrawing(argv[1]);
  if (drawing.Drawing.empty()) {
    drawing = dwg2sld::bench::FindAllReleasesBenchDrawing(argv[1]);
    arguments.insert(arguments.begin(), "--all-releases");
  }
  if (drawing.Drawing.empty()) {
    std::fprintf(stderr, "no benchmark drawing or canvas named %s\n", argv[1]);
    return 2;
  }
  dwg2sld::MemoryPlatform platform;
  platform.AddFile("drawing.dwg", drawing.Drawing);
  const int status = dwg2sld::RunConverter(platform, arguments);
  const std::size_t slideSize = platform.Files["drawing.sld"].Bytes.size();
  std::printf("%s %d %zu %d\n", drawing.Name.c_str(), drawing.Width * drawing.Height, (slideSize - 33) / 10, status);
  return status;
}
