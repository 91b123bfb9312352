// The preview's pixel data onto the canvas as colour numbers.
#include "preview/decode_pixels.h"

#include <algorithm>
#include <cstring>

#include "preview/palette.h"

namespace dwg2sld {
namespace {

// Rows are padded in the data, so each row's canvas place is at or before its place in the data: the data may
// be decoded where it lies, the canvas being the data's own buffer.
void DecodeUncompressed(const BitmapPreview& bitmap, std::uint8_t* const canvas, PixelValues values) {
  const std::int64_t width = bitmap.Width;
  const std::int64_t height = bitmap.Height;
  const std::int64_t rowBytes = StoredRowBytes(width, 1);
  const std::int64_t length = bitmap.PixelDataLength;
  // The colour numbers in a table of their own, which the canvas's stores cannot be taken to change.
  std::uint8_t numbers[kPaletteEntries];
  for (std::size_t i = 0; i < std::size(numbers); ++i)
    numbers[i] = values == PixelValues::Indices ? static_cast<std::uint8_t>(i) : bitmap.Palette[i].ColorNumber;
  const std::uint8_t* const pixelData = bitmap.PixelData;
  std::int64_t written = 0;  // canvas bytes set so far
  for (std::int64_t row = 0; row < height; ++row) {
    const std::int64_t rowStart = row * rowBytes;
    if (rowStart >= length) break;  // data shorter than the picture: the rest is palette index 0
    const std::int64_t count = std::min(width, length - rowStart);
    const std::uint8_t* source = pixelData + rowStart;
    MapIndexRow(source, count, numbers, canvas + row * width);
    written = row * width + count;
  }
  // Pixels the data does not reach hold index 0, as the bitmap format leaves them: never drawn in the classic
  // mapping, drawn as index 0's colour by the background rule when that colour is not the background.
  std::memset(canvas + written, numbers[0], static_cast<std::size_t>(width * height - written));
}

// Sets the pixels from byte index start on, count of them, ignoring any outside the canvas.
// Sets the pixels from byte index start on, count of them, ignoring any outside the canvas, to the value of palette
// index: its colour number (0 leaves them as they are) or the index itself.
void FillPixels(const BitmapPreview& bitmap, std::uint8_t* canvas, std::int64_t start, std::int64_t count,
                std::uint8_t index, PixelValues values) {
  const std::int64_t size = std::int64_t{bitmap.Width} * bitmap.Height;
  const std::int64_t first = std::max<std::int64_t>(start, 0);
  const std::int64_t last = std::min(start + count, size);
  const bool indices = values == PixelValues::Indices;
  const std::uint8_t value = indices ? index : bitmap.Palette[index].ColorNumber;
  if ((indices || value != 0) && first < last)
    std::memset(canvas + first, value, static_cast<std::size_t>(last - first));
}

void DecodeRle8(const BitmapPreview& bitmap, std::uint8_t* canvas, PixelValues values) {
  const std::uint8_t* data = bitmap.PixelData;
  const std::int64_t length = bitmap.PixelDataLength;
  const std::int64_t width = bitmap.Width;
  // Zero-based row and column; wide enough that no count of commands can make them wrap.
  std::int64_t row = 0;
  std::int64_t column = 0;
  std::int64_t p = 0;
  while (p + 1 < length) {  // a command needs two bytes; one left over ends the stream
    const std::uint8_t count = data[p];
    const std::uint8_t value = data[p + 1];
    p += 2;
    if (count > 0) {
      FillPixels(bitmap, canvas, row * width + column, count, value, values);
      column += count;
      continue;
    }
    switch (value) {
      case kRleEndOfLine:
        ++row;
        column = 0;
        break;
      case kRleEndOfBitmap:
        return;
      case kRleDelta:
        if (p + 2 > length) return;
        column += data[p];
        row += data[p + 1];
        p += 2;
        break;
      default: {  // an absolute run of value pixels, padded to an even length
        const std::int64_t present = std::min<std::int64_t>(value, length - p);
        for (std::int64_t i = 0; i < present; ++i, ++column)
          FillPixels(bitmap, canvas, row * width + column, 1, data[p + i], values);
        if (present < value) return;
        p += value + (value & 1);
        break;
      }
    }
  }
}

}  // namespace

void DecodePixels(const BitmapPreview& bitmap, std::uint8_t* canvas, PixelValues values) {
  if (bitmap.Compression == kCompressionNone) {
    DecodeUncompressed(bitmap, canvas, values);  // sets every pixel of the canvas
    return;
  }
  std::memset(canvas, 0, static_cast<std::size_t>(bitmap.Width) * static_cast<std::size_t>(bitmap.Height));
  // Other encodings than these two are not decoded: the canvas stays empty.
  if (bitmap.Compression == kCompressionRle8) DecodeRle8(bitmap, canvas, values);
}

void CountStoredIndices(const BitmapPreview& bitmap, std::uint32_t* counts) {
  const std::int64_t width = bitmap.Width;
  const std::int64_t rowBytes = StoredRowBytes(width, 1);
  const std::int64_t length = bitmap.PixelDataLength;
  const std::uint8_t* const pixelData = bitmap.PixelData;
  std::int64_t present = 0;
  for (std::int64_t row = 0; row < bitmap.Height; ++row) {
    const std::int64_t rowStart = row * rowBytes;
    if (rowStart >= length) break;
    const std::int64_t count = std::min(width, length - rowStart);
    CountIndices(pixelData + rowStart, count, counts);
    present += count;
  }
  counts[0] += static_cast<std::uint32_t>(std::int64_t{bitmap.Width} * bitmap.Height - present);
}

}  // namespace dwg2sld
