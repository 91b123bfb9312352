// The ways a drawing becomes a slide: a DWG drawing's preview, a DXF file's thumbnail.
#include "driver/producers.h"

#include <algorithm>

#include "core/conversion_buffer.h"
#include "core/report_locations.h"
#include "core/transcript.h"
#include "drawing/drawing_mark.h"
#include "drawing/dxf_reader.h"
#include "drawing/preview_directory.h"
#include "drawing/release.h"
#include "preview/bitmap_header.h"
#include "preview/picture.h"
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
  Picture picture(context.System);
  DWG2SLD_TRY(OpenPicture(context, reader, format, &picture));
  const Frame& frame = picture.PictureFrame;
  if (picture.Verdict == PreviewOutcome::Converted && !SlideFrameFits(frame.PaddedWidth, frame.PaddedHeight))
    picture.Verdict = PreviewOutcome::Blank;
  *outcome = picture.Verdict;
  if (picture.Verdict != PreviewOutcome::Converted) return kOk;

  SlideBeginning start(slide);
  DWG2SLD_TRY(DecodePicture(context, reader, &picture, start));
  *outcome = picture.Verdict;
  if (picture.Verdict != PreviewOutcome::Converted) return kOk;

  SlideVectorSink vectors(context, slide);
  const CanvasView canvas{picture.Canvas, picture.Width, picture.Height, static_cast<std::int32_t>(frame.OffsetX),
                          static_cast<std::int32_t>(frame.OffsetY)};
  DWG2SLD_TRY(ExtractRuns(canvas, context.System, vectors));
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

}  // namespace

Producer ProducerOf(DrawingKind kind) {
  switch (kind) {
    case DrawingKind::DxfPreview:
      return ProduceDxfPreview;
    case DrawingKind::DwgPreview:
      break;
  }
  return ProduceDwgPreview;
}

Error KindOfDrawing(ConversionContext& context, DrawingKind* kind) {
  *kind = DrawingKind::DwgPreview;
  if (context.ReleaseIndex != kReleaseUnknown || !context.AllReleases) return kOk;
  // Whether the drawing's first bytes (up to 64) start as an ASCII DXF file does.
  std::uint8_t start[kDrawingMarkWindow];
  const auto size = static_cast<std::size_t>(std::min<std::int64_t>(context.Drawing.Size, sizeof start));
  DWG2SLD_TRY(SeekDrawing(context.System, context.Drawing, 0, kReadDxf));
  DWG2SLD_TRY(ReadDrawing(context.System, context.Drawing, start, size, kReadDxf));
  if (StartsAsAsciiDxf(start, size)) *kind = DrawingKind::DxfPreview;
  return kOk;
}

}  // namespace dwg2sld
