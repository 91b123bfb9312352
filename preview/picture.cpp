// A preview picture behind one two-step contract: opened, then decoded onto a canvas that it owns.
#include "preview/picture.h"

#include "core/report_locations.h"
#include "preview/color_numbers.h"
#include "preview/decode_pixels.h"
#include "preview/decode_truecolor.h"
#include "preview/palette.h"
#include "preview/picture_limits.h"
#include "preview/png_preview.h"

namespace dwg2sld {
namespace {

void SetFrame(Picture* picture, std::int32_t width, std::int32_t height) {
  picture->Width = width;
  picture->Height = height;
  picture->PictureFrame = FrameToFourByThree(width, height);
}

// An 8-bit bitmap is converted, and with --all-releases an uncompressed truecolor one; a bitmap of another kind
// gets no slide at all, or with --all-releases the blank slide. One that cannot be drawn gets the blank slide.
Error OpenBitmap(ConversionContext& context, PreviewReader& reader, Picture* picture) {
  BitmapPreview& bitmap = picture->Bitmap;
  DWG2SLD_TRY(ReadBitmapHeader(context, reader, &bitmap));
  SetFrame(picture, bitmap.Width, bitmap.Height);
  picture->Truecolor = context.AllReleases && IsTruecolor(bitmap);
  if (bitmap.BitCount != kSupportedBitCount && !picture->Truecolor) {
    picture->Verdict = context.AllReleases ? PreviewOutcome::Blank : PreviewOutcome::NoSlide;
    return kOk;
  }
  picture->Verdict = BitmapFits(bitmap, context.AllReleases) ? PreviewOutcome::Converted : PreviewOutcome::Blank;
  return kOk;
}

// The palette's colour numbers by the background rule of --all-releases: the colour that most pixels hold is not
// drawn, whatever its index; indices without a palette entry read are neither drawn nor counted.
void MapPaletteByBackground(BitmapPreview& bitmap, const std::uint32_t* counts) {
  std::uint32_t rgb[kPaletteEntries];
  for (std::int32_t i = 0; i < kPaletteEntries; ++i) {
    const PaletteEntry& entry = bitmap.Palette[static_cast<std::size_t>(i)];
    rgb[i] = i < bitmap.ColorCount ? std::uint32_t{entry.Red} << 16 | std::uint32_t{entry.Green} << 8 | entry.Blue
                                   : kNotDrawn;
  }
  std::uint8_t numbers[kPaletteEntries];
  PaletteNumbersByBackground(rgb, counts, kPaletteEntries, numbers);
  for (std::size_t i = 0; i < std::size(numbers); ++i) bitmap.Palette[i].ColorNumber = numbers[i];
}

// An 8-bit bitmap by the background rule: uncompressed data is counted where it lies and then decoded once with
// the colour numbers; run-length data is decoded as indices (every pixel starting as index 0, the last write
// standing), counted, then mapped in place.
void DecodeByBackground(BitmapPreview& bitmap, std::uint8_t* canvas) {
  std::uint32_t counts[kPaletteEntries] = {};
  if (bitmap.Compression == kCompressionNone) {
    CountStoredIndices(bitmap, counts);
    MapPaletteByBackground(bitmap, counts);
    DecodePixels(bitmap, canvas);
    return;
  }
  DecodePixels(bitmap, canvas, PixelValues::Indices);
  const std::size_t pixels = static_cast<std::size_t>(bitmap.Width) * static_cast<std::size_t>(bitmap.Height);
  CountIndices(canvas, static_cast<std::int64_t>(pixels), counts);
  MapPaletteByBackground(bitmap, counts);
  std::uint8_t numbers[kPaletteEntries];
  for (std::size_t i = 0; i < std::size(numbers); ++i) numbers[i] = bitmap.Palette[i].ColorNumber;
  MapIndexRow(canvas, static_cast<std::int64_t>(pixels), numbers, canvas);
}

// The pixels onto the canvas, the pixel data's memory given back as soon as it is decoded. A truecolor bitmap's
// palette, if it has one, is not read. With --all-releases a palette bitmap's background is the colour most pixels
// have; without, palette index 0 is never drawn.
Error DecodeBitmap(ConversionContext& context, PreviewReader& reader, Picture* picture) {
  BitmapPreview& bitmap = picture->Bitmap;
  const bool byBackground = context.AllReleases && !picture->Truecolor;
  if (!picture->Truecolor) {
    DWG2SLD_TRY(ReadPalette(reader, bitmap));
    if (!byBackground) MapPalette(bitmap);
  }
  DWG2SLD_TRY(LoadPixelData(reader, bitmap, picture->Buffers, &picture->Canvas));
  if (picture->Truecolor) {
    DWG2SLD_TRY(DecodeTruecolorPixels(context.System, bitmap, picture->Canvas));
  } else if (byBackground) {
    DecodeByBackground(bitmap, picture->Canvas);
  } else {
    DecodePixels(bitmap, picture->Canvas);
  }
  if (picture->Canvas != bitmap.PixelData) picture->Buffers.PixelData.Release();
  bitmap.PixelData = nullptr;
  return kOk;
}

// A PNG of a size that is not read, and one that does not start as a PNG picture, get the blank slide without a
// size line.
Error OpenPng(ConversionContext& context, PreviewReader& reader, Picture* picture) {
  picture->Verdict = PreviewOutcome::Blank;
  if (!PngEntryFits(reader.Source().Size)) return kOk;
  DWG2SLD_TRY(LoadPngEntry(reader, picture->Entry, &picture->PngData));
  const auto size = static_cast<std::size_t>(reader.Source().Size);
  if (!ReadPngHeader(picture->PngData, size, &picture->Png)) return kOk;
  Transcript transcript(context.ConsoleText);
  PrintSizeLine(transcript, picture->Png.Width, picture->Png.Height);
  SetFrame(picture, picture->Png.Width, picture->Png.Height);
  if (std::int64_t{picture->Width} * picture->Height <= kMaxPicturePixels) picture->Verdict = PreviewOutcome::Converted;
  return kOk;
}

// The whole picture onto the canvas; one that breaks a rule of the format gets the blank slide.
Error DecodePng(ConversionContext& context, PreviewReader& reader, Picture* picture) {
  const std::size_t pixels = static_cast<std::size_t>(picture->Width) * static_cast<std::size_t>(picture->Height);
  picture->Canvas = picture->Buffers.Canvas.Allocate(pixels);
  if (picture->Canvas == nullptr) return CheckedOperation(kErrorOutOfMemory, kAllocateCanvas);
  const auto size = static_cast<std::size_t>(reader.Source().Size);
  DWG2SLD_TRY(DecodePngPicture(context.System, picture->PngData, size, picture->Png, picture->Canvas, kDecodePng,
                               &picture->Verdict));
  picture->Entry.Release();
  picture->PngData = nullptr;
  return kOk;
}

}  // namespace

PictureFormat PictureFormatOf(const std::uint8_t* data, std::size_t size) {
  return StartsAsPng(data, size) ? PictureFormat::Png : PictureFormat::Bitmap;
}

Error OpenPicture(ConversionContext& context, PreviewReader& reader, PictureFormat format, Picture* picture) {
  picture->Format = format;
  return format == PictureFormat::Bitmap ? OpenBitmap(context, reader, picture) : OpenPng(context, reader, picture);
}

Error DecodePicture(ConversionContext& context, PreviewReader& reader, Picture* picture, SlideStart& start) {
  const Frame& frame = picture->PictureFrame;
  if (picture->Format == PictureFormat::Bitmap) {
    DWG2SLD_TRY(start.Begin(frame.PaddedWidth, frame.PaddedHeight));
    return DecodeBitmap(context, reader, picture);
  }
  DWG2SLD_TRY(DecodePng(context, reader, picture));
  if (picture->Verdict != PreviewOutcome::Converted) return kOk;
  return start.Begin(frame.PaddedWidth, frame.PaddedHeight);
}

}  // namespace dwg2sld
