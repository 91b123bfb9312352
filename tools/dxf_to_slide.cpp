// Draws a DXF drawing's entities into a slide, for trying the entity drawing on real files: dxf_to_slide DXF SLD.
#include <cinttypes>
#include <cstdio>

#include "core/conversion_context.h"
#include "core/report_locations.h"
#include "entities/draw_entities.h"
#include "platform/posix_platform.h"
#include "preview/color_numbers.h"
#include "slide/dot_vectors.h"
#include "slide/slide_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: dxf_to_slide DRAWING.dxf SLIDE.sld\n");
    return 2;
  }
  dwg2sld::PosixPlatform platform;
  dwg2sld::ConversionContext context(platform);
  context.DrawingName = argv[1];
  context.SlideName = argv[2];
  context.Slide.Target = dwg2sld::SlideTargetOf(platform.ProbeFile(context.SlideName));
  dwg2sld::Error error = dwg2sld::OpenDrawing(platform, context.Drawing, context.DrawingName, dwg2sld::kOpenDrawing,
                                              dwg2sld::kSizeDrawing);
  dwg2sld::EntityDrawingResult result;
  if (!error) {
    dwg2sld::SlideFile file(context);
    dwg2sld::SlideDotVectors out(file);
    error = dwg2sld::DrawEntities(platform, context.Drawing, dwg2sld::NearestColorNumber, out, &result);
    const dwg2sld::Error closed = dwg2sld::CloseDrawing(platform, context.Drawing, dwg2sld::kCloseDrawing);
    if (!error) error = closed;
  }
  if (error) {
    std::fprintf(stderr, "error %d at %04X:%04X\n", error.Number, static_cast<unsigned>(error.Where.Op),
                 static_cast<unsigned>(error.Where.Step));
    return 1;
  }
  std::printf("%" PRIu64 " vector%s", result.Vectors, result.Vectors == 1 ? "" : "s");
  if (result.NotDrawn > 0) std::printf(", %" PRIu64 " not drawn", result.NotDrawn);
  if (result.MoreNotDrawn) std::printf(", more not drawn");
  std::printf("\n");
  return 0;
}
