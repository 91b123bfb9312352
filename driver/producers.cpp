// The ways a drawing becomes a slide: a DWG drawing's preview, a DXF file's thumbnail, a DXF file's entities.
#include "driver/producers.h"

#include <algorithm>

#include "core/console.h"
#include "core/conversion_buffer.h"
#include "core/report_locations.h"
#include "core/transcript.h"
#include "drawing/drawing_mark.h"
#include "drawing/dxf_reader.h"
#include "drawing/preview_directory.h"
#include "drawing/release.h"
#include "entities/draw_entities.h"
#include "entities/dxf_model.h"
#include "preview/bitmap_header.h"
#include "preview/color_numbers.h"
#include "preview/open_picture.h"
#include "slide/dot_vectors.h"
#include "slide/slide_writer.h"
#include "slide/vector_sink.h"
#include "vectorise/extract_runs.h"

namespace dwg2sld {
namespace {

// Opens the picture at the source, decodes it, cuts its canvas into runs and writes them as the slide's vectors.
// *outcome tells whether a slide was written, the blank slide is still due, or no slide is.
Error ConvertPreview(ConversionContext& context, SlideSink& slide, const PreviewSource& source, PictureFormat format,
                     PreviewOutcome* outcome) {
  PreviewReader reader(context.System, context.Drawing, source);
  OwnedPicture owned;
  DWG2SLD_TRY(OpenPicture(context, reader, format, &owned));
  Picture& picture = *owned.Get();
  const Frame& frame = picture.PictureFrame();
  *outcome = picture.Verdict();
  if (*outcome == PreviewOutcome::Converted && !SlideFrameFits(frame.PaddedWidth, frame.PaddedHeight))
    *outcome = PreviewOutcome::Blank;
  if (*outcome != PreviewOutcome::Converted) return kOk;

  SlideBeginning start(slide);
  DWG2SLD_TRY(picture.Decode(context, reader, start));
  *outcome = picture.Verdict();
  if (*outcome != PreviewOutcome::Converted) return kOk;

  const CanvasView canvas{picture.Canvas(), picture.Width(), picture.Height(), static_cast<std::int32_t>(frame.OffsetX),
                          static_cast<std::int32_t>(frame.OffsetY)};
  // With --all-releases every vector runs through the middle of its pixels, within the frame; the classic slide
  // keeps its positions.
  if (context.AllReleases) {
    CentredVectorSink vectors(context, slide);
    DWG2SLD_TRY(ExtractRuns(canvas, context.System, vectors));
  } else {
    SlideVectorSink vectors(context, slide);
    DWG2SLD_TRY(ExtractRuns(canvas, context.System, vectors));
  }
  return FinishSlide(context, slide);
}

// A DWG drawing: its preview directory where its release keeps one, then the bitmap, or with --all-releases a PNG
// picture where the drawing lists no bitmap; the blank slide where neither was converted.
Error ProduceDwgPreview(ConversionContext& context, SlideSink& slide) {
  const bool hasDirectory = HasPreviewDirectory(context.ReleaseIndex, context.AllReleases);
  PreviewDirectory directory;
  if (hasDirectory) {
    bool found = false;
    std::int32_t seeker = 0;
    DWG2SLD_TRY(ReadImageSeeker(context.System, context.Drawing, &found, &seeker));
    if (found)
      DWG2SLD_TRY(ReadPreviewDirectory(context.System, context.Drawing, seeker, context.AllReleases, &directory));
  }
  // Of several bitmaps the largest picture (--all-releases).
  if (context.AllReleases && directory.Bitmaps > 1) {
    int chosen = 0;
    DWG2SLD_TRY(LargestBitmap(context.System, context.Drawing, directory.BitmapStarts, directory.Bitmaps, &chosen));
    directory.BitmapStart = directory.BitmapStarts[chosen];
    directory.BitmapSize = directory.BitmapSizes[chosen];
  }
  PreviewOutcome outcome = PreviewOutcome::Blank;
  if (hasDirectory && directory.HasBitmap) {
    DWG2SLD_TRY(ConvertPreview(context, slide, PreviewSource{directory.BitmapStart, directory.BitmapSize, nullptr},
                               PictureFormat::Bitmap, &outcome));
  } else if (hasDirectory && directory.HasPng) {
    DWG2SLD_TRY(ConvertPreview(context, slide, PreviewSource{directory.PngStart, directory.PngSize, nullptr},
                               PictureFormat::Png, &outcome));
  }
  if (outcome == PreviewOutcome::Blank) DWG2SLD_TRY(WriteBlankSlide(slide));
  return kOk;
}

// An ASCII DXF file: read whole first, then its release's label, then its thumbnail's preview converted from
// memory as a DWG drawing's would be, or the blank slide.
Error ProduceDxfPreview(ConversionContext& context, SlideSink& slide) {
  ConversionBuffer preview(context.System);
  DxfContents contents;
  DWG2SLD_TRY(ReadDxf(context.System, context.Drawing, preview, &contents));
  if (contents.HasVersion) {
    Transcript transcript(context.ConsoleText);
    NameDxfRelease(contents.Version, transcript, &context.ReleaseIndex);
  }
  PreviewOutcome outcome = PreviewOutcome::Blank;
  if (contents.HasPreview) {
    const PreviewSource source{0, contents.PreviewSize, contents.Preview};
    DWG2SLD_TRY(ConvertPreview(context, slide, source,
                               PictureFormatOf(contents.Preview, static_cast<std::size_t>(contents.PreviewSize)),
                               &outcome));
  }
  preview.Release();
  if (outcome != PreviewOutcome::Converted) DWG2SLD_TRY(WriteBlankSlide(slide));
  return kOk;
}

// The line that ends an entity drawing's transcript: "N vectors", then what was not drawn.
std::string VectorCountLine(const EntityDrawingResult& result) {
  std::string line;
  AppendNumber(line, static_cast<std::int64_t>(result.Vectors));
  line += result.Vectors == 1 ? " vector" : " vectors";
  if (result.MoreNotDrawn) {
    line += ", more not drawn";
  } else if (result.NotDrawn > 0) {
    line += ", ";
    AppendNumber(line, static_cast<std::int64_t>(result.NotDrawn));
    line += " not drawn";
  }
  line += kLineEnd;
  return line;
}

// An ASCII DXF file drawn from its entities: read whole first, then its release's label, then its model space
// drawn into the slide's frame, or the blank slide where nothing is drawn.
Error ProduceDxfEntities(ConversionContext& context, SlideSink& slide) {
  DxfModel model;
  DWG2SLD_TRY(ReadDxfModel(context.System, context.Drawing, &model));
  Transcript transcript(context.ConsoleText);
  if (model.HasVersion) NameDxfRelease(model.Version, transcript, &context.ReleaseIndex);
  SlideDotVectors vectors(slide);
  EntityDrawingResult result;
  DWG2SLD_TRY(DrawModel(model, NearestColorNumber, vectors, &result));
  transcript.Print(VectorCountLine(result));
  return kOk;
}

}  // namespace

Producer ProducerOf(DrawingKind kind) {
  switch (kind) {
    case DrawingKind::DxfEntities:
      return ProduceDxfEntities;
    case DrawingKind::DxfPreview:
      return ProduceDxfPreview;
    case DrawingKind::DwgPreview:
      break;
  }
  return ProduceDwgPreview;
}

Error KindOfDrawing(ConversionContext& context, DrawingKind* kind) {
  *kind = DrawingKind::DwgPreview;
  if (context.ReleaseIndex != kReleaseUnknown || !(context.AllReleases || context.Entities)) return kOk;
  // Whether the drawing's first bytes (up to 64) start as an ASCII DXF file does.
  std::uint8_t start[kDrawingMarkWindow];
  const auto size = static_cast<std::size_t>(std::min<std::int64_t>(context.Drawing.Size, sizeof start));
  DWG2SLD_TRY(SeekDrawing(context.System, context.Drawing, 0, kReadDxf));
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, start, size, kReadDxf));
  if (StartsAsAsciiDxf(start, size)) *kind = context.Entities ? DrawingKind::DxfEntities : DrawingKind::DxfPreview;
  return kOk;
}

}  // namespace dwg2sld
