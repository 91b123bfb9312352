// A bitmap preview as a picture: its header and palette read, its pixels decoded onto the canvas.
#include "preview/bitmap_picture.h"

#include "preview/color_numbers.h"
#include "preview/decode_pixels.h"
#include "preview/decode_truecolor.h"
#include "preview/palette.h"

namespace dwg2sld {
namespace {

// The palette's colour numbers by the background rule of --all-releases: the colour that most pixels hold is not
// drawn, whatever its index; indices without a palette entry read are neither drawn nor counted.
void MapPaletteByBackground(BitmapPreview& bitmap, const std::uint32_t* counts) {
  std::uint32_t rgb[kPaletteEntries];
  for (std::int32_t i = 0; i < kPaletteEntries; ++i) {
    const PaletteEntry& entry = bitmap.Palette[static_cast<std::size_t>(i)];
    rgb[i] = i < bitmap.PaletteCount ? std::uint32_t{entry.Red} << 16 | std::uint32_t{entry.Green} << 8 | entry.Blue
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

}  // namespace

// An 8-bit bitmap is converted, and with --all-releases an uncompressed truecolor one; a bitmap of another kind
// gets no slide at all, or with --all-releases the blank slide. One that cannot be drawn gets the blank slide.
Error BitmapPicture::Open(ConversionContext& context, PreviewReader& reader) {
  DWG2SLD_TRY(ReadBitmapHeader(context, reader, &bitmap_));
  SetSides(bitmap_.Width, bitmap_.Height);
  truecolor_ = context.AllReleases && IsTruecolor(bitmap_);
  if (bitmap_.BitCount != kSupportedBitCount && !truecolor_) {
    SetVerdict(context.AllReleases ? PreviewOutcome::Blank : PreviewOutcome::NoSlide);
    return kOk;
  }
  SetVerdict(BitmapFits(bitmap_, context.AllReleases) ? PreviewOutcome::Converted : PreviewOutcome::Blank);
  return kOk;
}

// The slide begun, then the pixels onto the canvas, the pixel data's memory given back as soon as it is decoded. A
// truecolor bitmap's palette, if it has one, is not read. With --all-releases a palette bitmap's background is the
// colour most pixels have; without, palette index 0 is never drawn.
Error BitmapPicture::Decode(ConversionContext& context, PreviewReader& reader, SlideStart& start) {
  DWG2SLD_TRY(start.Begin(PictureFrame().PaddedWidth, PictureFrame().PaddedHeight));
  const bool byBackground = context.AllReleases && !truecolor_;
  if (!truecolor_) {
    DWG2SLD_TRY(ReadPalette(reader, bitmap_));
    if (!byBackground) MapPalette(bitmap_);
  }
  std::uint8_t* canvas = nullptr;
  const Error loaded = LoadPixelData(reader, bitmap_, buffers_, &canvas);
  SetCanvas(canvas);
  DWG2SLD_TRY(loaded);
  if (truecolor_) {
    DWG2SLD_TRY(DecodeTruecolorPixels(context.System, bitmap_, canvas));
  } else if (byBackground) {
    DecodeByBackground(bitmap_, canvas);
  } else {
    DecodePixels(bitmap_, canvas);
  }
  if (canvas != bitmap_.PixelData) buffers_.PixelData.Release();
  bitmap_.PixelData = nullptr;
  return kOk;
}

}  // namespace dwg2sld
