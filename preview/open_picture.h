// A preview's bytes opened as the picture of their format, held in place by whoever asked for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/conversion_context.h"
#include "core/error.h"
#include "core/preview_source.h"
#include "preview/bitmap_picture.h"
#include "preview/picture.h"
#include "preview/png_preview.h"

namespace dwg2sld {

// The picture that OpenPicture made, of either format. It lives where its owner does: opening allocates nothing
// beyond what the picture's own reading asks of the platform. (Two optionals rather than a variant, whose in-place
// construction would bring the bad_variant_access exception into the static program.)
class OwnedPicture {
 public:
  OwnedPicture() = default;
  OwnedPicture(const OwnedPicture&) = delete;
  OwnedPicture& operator=(const OwnedPicture&) = delete;

  // The picture, or null before OpenPicture.
  Picture* Get();
  // The format's own picture, or null when it is of the other format or not made yet.
  const BitmapPicture* Bitmap() const { return bitmap_ ? &*bitmap_ : nullptr; }
  const PngPicture* Png() const { return png_ ? &*png_ : nullptr; }

 private:
  friend Error OpenPicture(ConversionContext& context, PreviewReader& reader, PictureFormat format,
                           OwnedPicture* picture);
  // At most one of them is made.
  std::optional<BitmapPicture> bitmap_;
  std::optional<PngPicture> png_;
};

// The format of a preview whose bytes are in memory: a PNG picture when they begin with its signature, otherwise a
// bitmap.
PictureFormat PictureFormatOf(const std::uint8_t* data, std::size_t size);

// Makes the picture of the format and opens it from the source: reads its header, prints the size line, frames the
// picture and judges it by the limits of the run's mode. The picture is made even when opening fails, and replaces
// one opened before.
Error OpenPicture(ConversionContext& context, PreviewReader& reader, PictureFormat format, OwnedPicture* picture);

}  // namespace dwg2sld
