// A bitmap preview as a picture: its header and palette read, its pixels decoded onto the canvas.
#pragma once

#include "preview/bitmap_header.h"
#include "preview/picture.h"
#include "preview/pixel_data.h"

namespace dwg2sld {

class BitmapPicture final : public Picture {
 public:
  explicit BitmapPicture(Platform& platform) noexcept : buffers_(platform) {}

  // Reads the header, prints the size line, frames the picture and judges it by the limits of the run's mode.
  Error Open(ConversionContext& context, PreviewReader& reader);

  PictureFormat Format() const override { return PictureFormat::Bitmap; }
  Error Decode(ConversionContext& context, PreviewReader& reader, SlideStart& start) override;

  // The header's values and the palette as read so far (colour numbers once decoded).
  const BitmapPreview& Bitmap() const { return bitmap_; }
  // Whether its pixels are decoded as truecolor (--all-releases).
  bool Truecolor() const { return truecolor_; }

 private:
  BitmapPreview bitmap_;
  bool truecolor_ = false;
  PreviewBuffers buffers_;
};

}  // namespace dwg2sld
