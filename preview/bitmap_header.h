// The preview's bitmap header: its fields, the 4:3 frame, and whether the preview can be drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/conversion_context.h"
#include "core/drawing_reader.h"
#include "core/error.h"
#include "core/preview_source.h"
#include "core/transcript.h"
#include "preview/picture_limits.h"

namespace dwg2sld {

// Fields of the bitmap information header, as offsets from the bitmap's start.
inline constexpr std::size_t kHeaderSizeField = 0;    // HeaderSize: bytes of the header; the palette follows it
inline constexpr std::size_t kWidthField = 4;         // Width in pixels, signed
inline constexpr std::size_t kHeightField = 8;        // Height in pixels, signed
inline constexpr std::size_t kPlanesField = 12;       // the plane count, 2 bytes (dropped)
inline constexpr std::size_t kBitCountField = 14;     // bits per pixel
inline constexpr std::size_t kCompressionField = 16;  // 0 uncompressed, 1 run-length encoded
inline constexpr std::size_t kColorCountField = 32;   // palette entries, after image size and resolutions (dropped)
inline constexpr std::size_t kBitmapHeaderRead = 36;  // the header bytes read, up to and with ColorCount

inline constexpr std::int32_t kCoreHeaderSize = 12;  // the old header with 16-bit fields, declined
inline constexpr std::uint16_t kSupportedBitCount = 8;
inline constexpr std::int64_t kMaxBufferSize = 65535;  // pixel data and canvas

inline constexpr int kPaletteEntries = 256;       // an 8-bit index's values, in a bitmap's palette or a PNG's
inline constexpr std::int64_t kRowAlignment = 4;  // a bitmap's stored rows are padded to 32 bits

// The bytes of one stored row of width pixels of bytesPerPixel bytes each, its padding included.
inline constexpr std::int64_t StoredRowBytes(std::int64_t width, std::int64_t bytesPerPixel) {
  return (width * bytesPerPixel + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}
inline constexpr int kPaletteEntryBytes = 4;  // a palette entry in the bitmap: blue, green, red, one unused byte

// One preview colour and the drawing colour number it is drawn in (0: not drawn).
struct PaletteEntry {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t ColorNumber = 0;
};

// The bitmap preview as read from its source: the header's values, the palette, and the pixel data from its read
// to the end of decoding.
struct BitmapPreview {
  std::int32_t HeaderSize = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t BitCount = 0;
  std::uint32_t Compression = 0;
  std::int32_t ColorCount = 0;
  std::int64_t PixelDataLength = 0;  // the bitmap's size less its header and palette
  std::array<PaletteEntry, kPaletteEntries> Palette{};
  const std::uint8_t* PixelData = nullptr;

  // Where the palette and the pixel data start, from the bitmap's first byte; exact for any header values.
  std::int64_t PaletteStart() const { return HeaderSize; }
  std::int64_t PixelDataStart() const {
    return std::int64_t{HeaderSize} + std::int64_t{kPaletteEntryBytes} * ColorCount;
  }
};

// The picture widened to 4:3 and centred, in pixels, in exact arithmetic.
struct Frame {
  std::int64_t PaddedWidth;
  std::int64_t PaddedHeight;
  std::int64_t OffsetX;
  std::int64_t OffsetY;
};

Frame FrameToFourByThree(std::int32_t width, std::int32_t height);

// Completes the release label's line with the picture's width, "x", its height and a line end.
void PrintSizeLine(Transcript& transcript, std::int32_t width, std::int32_t height);

// Reads the bitmap header at the preview's start, printing the size line once width and height are known, and
// sets the header values and PixelDataLength.
Error ReadBitmapHeader(ConversionContext& context, PreviewReader& reader, BitmapPreview* bitmap);

// The header's first fields, read to choose among several bitmaps: HeaderSize, Width and Height, 4 bytes each.
inline constexpr std::int64_t kBitmapSidesSize = kHeightField + 4;

// Of count bitmaps at starts in the drawing, the index of the largest picture, the later of equally large ones: a
// drawing may hold its real picture first and a small placeholder last. A bitmap whose sides lie past the drawing's
// end, or are not both at least 1, counts as none.
Error LargestBitmap(Platform& platform, DrawingReader& drawing, const std::int32_t* starts, int count, int* chosen);

// Whether the bitmap can be drawn on a canvas, by the limits of the run's mode.
bool BitmapFits(const BitmapPreview& bitmap, bool allReleases);

}  // namespace dwg2sld
