// A drawing's PNG picture (--all-releases) as a picture: its bytes held in memory whole, then decoded at once.
#pragma once

#include <cstdint>

#include "core/conversion_buffer.h"
#include "preview/picture.h"
#include "preview/png_picture.h"

namespace dwg2sld {

class PngPicture final : public Picture {
 public:
  explicit PngPicture(Platform& platform) noexcept : canvasBuffer_(platform), entry_(platform) {}

  // Holds the bytes, reads the header, prints the size line, frames the picture and judges it by its size. A PNG of
  // a size that is not read, and one that does not start as a PNG picture, get the blank slide without a size line.
  Error Open(ConversionContext& context, PreviewReader& reader);

  PictureFormat Format() const override { return PictureFormat::Png; }
  Error Decode(ConversionContext& context, PreviewReader& reader, SlideStart& start) override;

  // The header as opened.
  const PngHeader& Header() const { return header_; }

 private:
  PngHeader header_;
  const std::uint8_t* data_ = nullptr;
  ConversionBuffer canvasBuffer_;
  ConversionBuffer entry_;
};

}  // namespace dwg2sld
