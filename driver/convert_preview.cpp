// The conversion of a drawing's bitmap preview into a slide, step by step.
#include "driver/convert_preview.h"

#include "core/report_locations.h"
#include "preview/bitmap_header.h"
#include "preview/decode_pixels.h"
#include "preview/decode_truecolor.h"
#include "preview/palette.h"
#include "preview/pixel_data.h"
#include "preview/png_picture.h"
#include "preview/png_preview.h"
#include "slide/slide_writer.h"
#include "slide/vector_sink.h"
#include "vectorise/extract_runs.h"

namespace dwg2sld {
namespace {

// Opens the slide with the frame's extents in dots.
Error BeginFrameSlide(ConversionContext& context) {
  const BitmapGeometry& geometry = context.Bitmap.Geometry;
  return BeginSlide(context, static_cast<std::uint16_t>(kDotsPerPixel * geometry.PaddedWidth - 1),
                    static_cast<std::uint16_t>(kDotsPerPixel * geometry.PaddedHeight - 1));
}

// Cuts the canvas into runs, hands them to the slide as vectors, and finishes the slide. The canvas is done with
// after it, whatever the outcome.
Error ExtractAndFinishSlide(ConversionContext& context) {
  const BitmapGeometry& geometry = context.Bitmap.Geometry;
  SlideVectorSink vectors(context);
  const Error extracted =
      ExtractRuns(CanvasView{context.Canvas, geometry.Width, geometry.Height, geometry.OffsetX, geometry.OffsetY},
                  context.System, vectors);
  context.Canvas = nullptr;  // released with its buffer by the caller
  DWG2SLD_TRY(extracted);
  return FinishSlide(context);
}

}  // namespace

Error ConvertPreview(ConversionContext& context, PreviewOutcome* outcome) {
  *outcome = PreviewOutcome::Blank;
  // The header, and with it the size line.
  DWG2SLD_TRY(ReadBitmapHeader(context));
  const Frame frame = FramePreview(context);
  // An 8-bit preview is converted, and with --all-releases an uncompressed truecolor one; a preview of another
  // kind gets no slide at all, or with --all-releases the blank slide. One that cannot be drawn gets the blank
  // slide.
  const bool truecolor = context.AllReleases && IsTruecolor(context.Bitmap);
  if (context.Bitmap.BitCount != kSupportedBitCount && !truecolor) {
    if (!context.AllReleases) *outcome = PreviewOutcome::NoSlide;
    return kOk;
  }
  if (!PreviewFits(context, frame)) return kOk;

  DWG2SLD_TRY(BeginFrameSlide(context));
  // A truecolor bitmap's palette, if it has one, is not read.
  if (!truecolor) {
    DWG2SLD_TRY(ReadPalette(context));
    MapPalette(context);
  }

  // The pixels onto the canvas, the pixel data's memory given back as soon as it is decoded.
  PreviewBuffers buffers(context.System);
  DWG2SLD_TRY(LoadPixelData(context, buffers));
  if (truecolor) {
    DWG2SLD_TRY(DecodeTruecolorPixels(context));
  } else {
    DecodePixels(context);
  }
  if (context.Canvas != context.Bitmap.PixelData) buffers.PixelData.Release();
  context.Bitmap.PixelData = nullptr;

  DWG2SLD_TRY(ExtractAndFinishSlide(context));
  *outcome = PreviewOutcome::Converted;
  return kOk;
}

Error ConvertPngPreview(ConversionContext& context, PreviewOutcome* outcome) {
  *outcome = PreviewOutcome::Blank;
  // An entry of a size that is not read, and one that does not start as a PNG picture, get the blank slide.
  if (!PngEntryFits(context.Preview)) return kOk;
  ConversionBuffer entry(context.System);
  const std::uint8_t* png = nullptr;
  DWG2SLD_TRY(LoadPngEntry(context, entry, &png));
  const auto size = static_cast<std::size_t>(context.Preview.PngSize);
  PngHeader header;
  if (!ReadPngHeader(png, size, &header)) return kOk;

  // The size line, then the limits of the picture and its frame.
  PrintSizeLine(context, header.Width, header.Height);
  context.Bitmap.Geometry.Width = header.Width;
  context.Bitmap.Geometry.Height = header.Height;
  const Frame frame = FramePreview(context);
  if (std::int64_t{header.Width} * header.Height > kMaxPicturePixels || !FrameFits(frame)) return kOk;

  // The whole picture onto the canvas; one that breaks a rule of the format gets the blank slide.
  ConversionBuffer canvas(context.System);
  context.Canvas = canvas.Allocate(static_cast<std::size_t>(header.Width) * static_cast<std::size_t>(header.Height));
  if (context.Canvas == nullptr) return CheckedOperation(kErrorOutOfMemory, kAllocateCanvas);
  const PictureOutcome decoded = DecodePngPicture(context.System, png, size, header, context.Canvas);
  entry.Release();
  if (decoded != PictureOutcome::Converted) {
    context.Canvas = nullptr;  // released with its buffer when this operation ends
    return decoded == PictureOutcome::OutOfMemory ? CheckedOperation(kErrorOutOfMemory, kDecodePng) : kOk;
  }

  DWG2SLD_TRY(BeginFrameSlide(context));
  DWG2SLD_TRY(ExtractAndFinishSlide(context));
  *outcome = PreviewOutcome::Converted;
  return kOk;
}

}  // namespace dwg2sld
