// The preview's bitmap header, the 4:3 frame, and whether the preview can be drawn.
#include "preview/bitmap_header.h"

#include <string>

#include "core/byte_order.h"
#include "core/console.h"
#include "core/report_locations.h"

namespace dwg2sld {
Frame FrameToFourByThree(std::int32_t width, std::int32_t height) {
  Frame frame{width, std::int64_t{width} * 3 / 4, 0, 0};
  if (frame.PaddedHeight < height) {
    frame.PaddedHeight = height;
    frame.PaddedWidth = std::int64_t{height} * 4 / 3;
  }
  frame.OffsetX = (frame.PaddedWidth - width) / 2;
  frame.OffsetY = (frame.PaddedHeight - height) / 2;
  return frame;
}

void PrintSizeLine(ConversionContext& context, std::int32_t width, std::int32_t height) {
  std::string sizeLine;
  AppendNumber(sizeLine, width);
  sizeLine += 'x';
  AppendNumber(sizeLine, height);
  PrintText(context, sizeLine.append(kLineEnd));
}

Error ReadBitmapHeader(ConversionContext& context) {
  DrawingReader& drawing = context.Drawing;
  const std::int64_t bitmapStart = context.Preview.BitmapStart;
  DWG2SLD_TRY(SeekDrawing(context.System, drawing, bitmapStart, kSeekBitmap));
  std::uint8_t header[kBitmapHeaderRead];
  DWG2SLD_TRY(ReadDrawing(context.System, drawing, header, kWidthField, kReadHeaderSize));
  context.Bitmap.HeaderSize = LoadLe32(header + kHeaderSizeField);
  DWG2SLD_TRY(ReadDrawing(context.System, drawing, header + kWidthField, 8, kReadWidthAndHeight));
  BitmapGeometry& geometry = context.Bitmap.Geometry;
  geometry.Width = LoadLe32(header + kWidthField);
  geometry.Height = LoadLe32(header + kHeightField);
  PrintSizeLine(context, geometry.Width, geometry.Height);
  DWG2SLD_TRY(ReadDrawing(context.System, drawing, header + 12, kBitmapHeaderRead - 12, kReadHeaderRest));
  context.Bitmap.BitCount = LoadLe16(header + kBitCountField);
  context.Bitmap.Compression = LoadLe32U(header + kCompressionField);
  context.Bitmap.ColorCount = LoadLe32(header + kColorCountField);
  // Exact in 64 bits for any values the header can hold.
  context.Bitmap.PixelDataLength = std::int64_t{context.Preview.BitmapSize} - context.Bitmap.HeaderSize -
                                   std::int64_t{kPaletteEntryBytes} * context.Bitmap.ColorCount;
  return kOk;
}

Frame FramePreview(ConversionContext& context) {
  BitmapGeometry& geometry = context.Bitmap.Geometry;
  const Frame frame = FrameToFourByThree(geometry.Width, geometry.Height);
  // Kept in 16 bits: the frame is only used when it fits the slide's limits.
  geometry.PaddedWidth = static_cast<std::uint16_t>(frame.PaddedWidth);
  geometry.PaddedHeight = static_cast<std::uint16_t>(frame.PaddedHeight);
  geometry.OffsetX = static_cast<std::int32_t>(frame.OffsetX);
  geometry.OffsetY = static_cast<std::int32_t>(frame.OffsetY);
  return frame;
}

bool FrameFits(const Frame& frame) {
  return frame.PaddedWidth <= kMaxPaddedWidth && frame.PaddedHeight <= kMaxPaddedHeight;
}

bool PreviewFits(const ConversionContext& context, const Frame& frame) {
  const BitmapGeometry& geometry = context.Bitmap.Geometry;
  const std::int64_t maxPixels = context.AllReleases ? kMaxPicturePixels : kMaxBufferSize;
  const std::int64_t maxData = context.AllReleases ? kMaxPictureDataSize : kMaxBufferSize;
  return context.Bitmap.HeaderSize > kCoreHeaderSize && geometry.Width >= 1 && geometry.Height >= 1 &&
         std::int64_t{geometry.Width} * geometry.Height <= maxPixels && context.Bitmap.ColorCount >= 0 &&
         context.Bitmap.ColorCount <= kPaletteEntries && context.Bitmap.PixelDataLength >= 0 &&
         context.Bitmap.PixelDataLength <= maxData && FrameFits(frame);
}

}  // namespace dwg2sld
