// A preview's bytes opened as the picture of their format, held in place by whoever asked for it.
#include "preview/open_picture.h"

namespace dwg2sld {

Picture* OwnedPicture::Get() {
  if (bitmap_) return &*bitmap_;
  return png_ ? &*png_ : nullptr;
}

PictureFormat PictureFormatOf(const std::uint8_t* data, std::size_t size) {
  return StartsAsPng(data, size) ? PictureFormat::Png : PictureFormat::Bitmap;
}

Error OpenPicture(ConversionContext& context, PreviewReader& reader, PictureFormat format, OwnedPicture* picture) {
  // A picture opened before, of either format, is given up first.
  picture->bitmap_.reset();
  picture->png_.reset();
  if (format == PictureFormat::Bitmap) return picture->bitmap_.emplace(context.System).Open(context, reader);
  return picture->png_.emplace(context.System).Open(context, reader);
}

}  // namespace dwg2sld
