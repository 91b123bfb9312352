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

void PrintSizeLine(Transcript& transcript, std::int32_t width, std::int32_t height) {
  std::string sizeLine;
  AppendNumber(sizeLine, width);
  sizeLine += 'x';
  AppendNumber(sizeLine, height);
  transcript.Print(sizeLine.append(kLineEnd));
}

Error ReadBitmapHeader(ConversionContext& context, PreviewReader& reader, BitmapPreview* bitmap) {
  DWG2SLD_TRY(reader.Seek(0, kSeekBitmap));
  std::uint8_t header[kBitmapHeaderRead];
  DWG2SLD_TRY(reader.Read(header, kWidthField, kReadHeaderSize));
  bitmap->HeaderSize = LoadLe32(header + kHeaderSizeField);
  DWG2SLD_TRY(reader.Read(header + kWidthField, kPlanesField - kWidthField, kReadWidthAndHeight));
  bitmap->Width = LoadLe32(header + kWidthField);
  bitmap->Height = LoadLe32(header + kHeightField);
  Transcript transcript(context.ConsoleText);
  PrintSizeLine(transcript, bitmap->Width, bitmap->Height);
  DWG2SLD_TRY(reader.Read(header + kPlanesField, kBitmapHeaderRead - kPlanesField, kReadHeaderRest));
  bitmap->BitCount = LoadLe16(header + kBitCountField);
  bitmap->Compression = LoadLe32U(header + kCompressionField);
  bitmap->ColorCount = LoadLe32(header + kColorCountField);
  // Exact in 64 bits for any values the header can hold.
  bitmap->PixelDataLength = reader.Source().Size - bitmap->PixelDataStart();
  return kOk;
}

bool BitmapFits(const BitmapPreview& bitmap, bool allReleases) {
  const std::int64_t maxPixels = allReleases ? kMaxPicturePixels : kMaxBufferSize;
  const std::int64_t maxData = allReleases ? kMaxPictureDataSize : kMaxBufferSize;
  return bitmap.HeaderSize > kCoreHeaderSize && bitmap.Width >= 1 && bitmap.Height >= 1 &&
         std::int64_t{bitmap.Width} * bitmap.Height <= maxPixels && bitmap.ColorCount >= 0 &&
         bitmap.ColorCount <= kPaletteEntries && bitmap.PixelDataLength >= 0 && bitmap.PixelDataLength <= maxData;
}

Error LargestBitmap(Platform& platform, DrawingReader& drawing, const std::int32_t* starts, int count, int* chosen) {
  std::int64_t most = -1;
  for (int i = 0; i < count; ++i) {
    std::int64_t pixels = 0;
    if (DrawingHolds(drawing, starts[i], kBitmapSidesSize)) {
      std::uint8_t sides[kBitmapSidesSize];
      DWG2SLD_TRY(SeekDrawing(platform, drawing, starts[i], kReadBitmapSides));
      DWG2SLD_TRY(ReadDrawing(platform, drawing, sides, sizeof sides, kReadBitmapSides));
      const std::int32_t width = LoadLe32(sides + kWidthField);
      const std::int32_t height = LoadLe32(sides + kHeightField);
      if (width >= 1 && height >= 1) pixels = std::int64_t{width} * height;
    }
    if (pixels >= most) {
      most = pixels;
      *chosen = i;
    }
  }
  return kOk;
}

}  // namespace dwg2sld
