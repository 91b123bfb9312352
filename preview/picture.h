// A preview picture behind one two-step contract: opened (its header, the size line, its frame, its limits), then
// decoded onto a canvas that it owns. The formats, bitmap and PNG, stay behind it.
#pragma once

#include <cstdint>

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/preview_source.h"
#include "core/slide_start.h"
#include "preview/bitmap_header.h"
#include "preview/pixel_data.h"
#include "preview/png_picture.h"

namespace dwg2sld {

// How a preview's bytes are laid out: a device-independent bitmap without its file header, or a PNG picture.
enum class PictureFormat { Bitmap, Png };

class Picture {
 public:
  explicit Picture(Platform& platform) : Buffers(platform), Entry(platform) {}
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  PictureFormat Format = PictureFormat::Bitmap;
  // Set by OpenPicture: Converted while the picture is to be decoded and drawn; Blank or NoSlide when not.
  PreviewOutcome Verdict = PreviewOutcome::Blank;
  // The sides in pixels, and the picture widened to 4:3 around them.
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  Frame PictureFrame{0, 0, 0, 0};

  // After DecodePicture: Width x Height colour numbers, row 1 first (0: nothing drawn). Its memory is the
  // picture's.
  std::uint8_t* Canvas = nullptr;

  // The format's own: the bitmap's header values and palette, or the PNG's header and bytes.
  BitmapPreview Bitmap;
  bool Truecolor = false;
  PngHeader Png;
  const std::uint8_t* PngData = nullptr;
  PreviewBuffers Buffers;
  ConversionBuffer Entry;
};

// The format of a preview whose bytes are in memory: a PNG picture when they begin with its signature, otherwise a
// bitmap.
PictureFormat PictureFormatOf(const std::uint8_t* data, std::size_t size);

// Reads the picture's header from the source, prints the size line, frames the picture and judges it by the
// limits of the run's mode: sets every field up to the canvas.
Error OpenPicture(ConversionContext& context, PreviewReader& reader, PictureFormat format, Picture* picture);

// Decodes an opened picture onto its canvas and begins its slide through start, at the moment its format allows: a
// bitmap's before its palette and pixels are read, a PNG's once the whole picture is decoded (a PNG that breaks a
// rule of the format gets the blank slide, so its slide cannot be begun earlier; Verdict is then Blank and no
// slide is begun). The slide is of the picture's frame.
Error DecodePicture(ConversionContext& context, PreviewReader& reader, Picture* picture, SlideStart& start);

}  // namespace dwg2sld
