// Truecolor pixel data onto the canvas as colour numbers.
#include "preview/decode_truecolor.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "core/report_locations.h"
#include "preview/color_numbers.h"

namespace dwg2sld {
namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

}  // namespace

std::size_t TruecolorBufferSize(std::size_t length, std::int32_t width, std::int32_t height) {
  return std::max(length, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(std::uint32_t));
}

Error DecodeTruecolor(Platform& platform, std::uint8_t* buffer, std::size_t length, std::int32_t width,
                      std::int32_t height, std::uint16_t bitCount, Location where) {
  const std::size_t bytesPerPixel = bitCount == kBitCountRgbx ? 4 : 3;
  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(height);
  const auto rowBytes = static_cast<std::size_t>(StoredRowBytes(width, static_cast<std::int64_t>(bytesPerPixel)));
  // The pixels whose bytes are all inside the data come first in canvas order: the rows the data holds whole,
  // then the first pixels of the row it ends in.
  const std::size_t pixelBytes = columns * bytesPerPixel;
  const std::size_t wholeRows = length < pixelBytes ? 0 : std::min(rows, (length - pixelBytes) / rowBytes + 1);
  const std::size_t partialStart = wholeRows * rowBytes;
  const std::size_t partial =
      wholeRows == rows || partialStart >= length ? 0 : (length - partialStart) / bytesPerPixel;  // < columns
  const std::size_t present = wholeRows * columns + partial;
  const std::size_t rowsPresent = wholeRows + (partial > 0 ? 1 : 0);
  // Pixel k becomes the k-th 32-bit value of the buffer, 0x00RRGGBB. A stored row takes at most 4 bytes a pixel,
  // so pixel k's bytes start at or before byte 4 k, and every earlier pixel's bytes end at or before that start:
  // from the last pixel to the first, each value overwrites only bytes already read.
  auto* values = reinterpret_cast<std::uint32_t*>(buffer);
  for (std::size_t row = rowsPresent; row-- > 0;) {
    const std::size_t count = row < wholeRows ? columns : partial;
    std::uint32_t* target = values + row * columns;
    const std::uint8_t* source = buffer + row * rowBytes;
    if (bitCount == kBitCountRgbx) {
      // Each pixel's value lies where its bytes do.
      for (std::size_t column = 0; column < count; ++column) target[column] = LoadLe32U(source + 4 * column) & kRgbMask;
    } else {
      for (std::size_t column = count; column-- > 0;) {
        const std::uint8_t* pixel = source + 3 * column;
        target[column] = std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[1]} << 8 | pixel[0];
      }
    }
  }
  const std::size_t canvas = columns * rows;
  DWG2SLD_TRY(MapTrueColors(platform, values, present, canvas, buffer, where));
  // The missing pixels are not drawn. Past the data and the values the buffer is 0 already.
  if (present < canvas) {
    const std::size_t written = std::max(length, present * sizeof(std::uint32_t));
    std::memset(buffer + present, 0, std::min(canvas, written) - present);
  }
  return kOk;
}

Error DecodeTruecolorPixels(Platform& platform, const BitmapPreview& bitmap, std::uint8_t* canvas) {
  return DecodeTruecolor(platform, canvas, static_cast<std::size_t>(bitmap.PixelDataLength), bitmap.Width,
                         bitmap.Height, bitmap.BitCount, kCountTrueColors);
}

}  // namespace dwg2sld
