// The preview's pixel data read into memory, and the canvas it is decoded onto.
#include "preview/pixel_data.h"

#include <algorithm>

#include "core/report_locations.h"
#include "preview/decode_pixels.h"
#include "preview/decode_truecolor.h"

namespace dwg2sld {

Error LoadPixelData(PreviewReader& reader, BitmapPreview& bitmap, PreviewBuffers& buffers, std::uint8_t** canvas) {
  const auto pixelDataLength = static_cast<std::size_t>(bitmap.PixelDataLength);
  const auto canvasSize = static_cast<std::size_t>(bitmap.Width) * static_cast<std::size_t>(bitmap.Height);
  const bool truecolor = IsTruecolor(bitmap);
  // Truecolor rows and uncompressed 8-bit rows are decoded in place.
  const bool inPlace = bitmap.Compression == kCompressionNone;
  DWG2SLD_TRY(reader.Seek(bitmap.PixelDataStart(), kReadPixelData));
  const std::size_t bufferSize = truecolor ? TruecolorBufferSize(pixelDataLength, bitmap.Width, bitmap.Height)
                                 : inPlace ? std::max(pixelDataLength, canvasSize)
                                           : pixelDataLength;
  // Truecolor data that ends before the canvas does leaves the canvas's pixels past it not drawn: a zeroed block
  // has them 0 already, and its pages that the data does not reach are never written.
  const bool zeroed = truecolor && pixelDataLength < canvasSize;
  std::uint8_t* pixels = zeroed ? buffers.PixelData.AllocateZeroed(bufferSize) : buffers.PixelData.Allocate(bufferSize);
  if (pixels == nullptr) return CheckedOperation(kErrorOutOfMemory, kReadPixelData);
  DWG2SLD_TRY(reader.Read(pixels, pixelDataLength, kReadPixelData));
  bitmap.PixelData = pixels;
  *canvas = inPlace ? pixels : buffers.Canvas.Allocate(canvasSize);
  if (*canvas == nullptr) return CheckedOperation(kErrorOutOfMemory, kAllocateCanvas);
  return kOk;
}

bool IsTruecolor(const BitmapPreview& bitmap) {
  return (bitmap.BitCount == kBitCountRgb || bitmap.BitCount == kBitCountRgbx) &&
         bitmap.Compression == kCompressionNone;
}

}  // namespace dwg2sld
