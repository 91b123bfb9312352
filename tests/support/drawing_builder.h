// Builds drawing bytes for tests, fuzz seeds, benchmarks and the bundled examples: version string, image
// seeker, preview directory, and a bitmap preview of 8 bits (in either encoding), 24 or 32 bits a pixel.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace dwg2sld::fixtures {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
};

// The bitmap preview: information header, palette and pixel data exactly as given.
struct BitmapSpec {
  std::int32_t HeaderSize = 40;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t BitCount = 8;
  std::uint32_t Compression = 0;
  std::optional<std::int32_t> ColorCount;  // defaults to the palette's size
  std::vector<Rgb> Palette;                // written also for 24 or 32 bits, where it is to be skipped
  std::vector<Bytes> Rows;                 // the picture's palette indices, row 1 first, where the builder knows them
  Bytes Pixels;  // stored pixel data, made by UncompressedPixels, Rle8Pixels or TruecolorPixels, or by hand
};

// Pixel rows (row 1, the bottom row, first) as stored uncompressed: each row padded to 4 bytes.
Bytes UncompressedPixels(const std::vector<Bytes>& rows);
// Truecolor pixel rows (row 1 first) as stored: blue, green, red and, for 32 bits, a fourth byte (given as
// unused, 0 when not), each row padded to 4 bytes with pad.
Bytes TruecolorPixels(const std::vector<std::vector<Rgb>>& rows, std::uint16_t bitCount, std::uint8_t unused = 0,
                      std::uint8_t pad = 0);
// The same rows run-length encoded, with end-of-line after each row and end-of-bitmap at the end.
Bytes Rle8Pixels(const std::vector<Bytes>& rows);

Bytes BuildBitmap(const BitmapSpec& bitmap);

// The text's bytes, as a file holding it would have them.
Bytes Text(const std::string& text);
// The parts one after another.
Bytes Join(std::initializer_list<Bytes> parts);

inline constexpr std::int32_t kAuto = std::numeric_limits<std::int32_t>::min();

struct DirectoryEntry {
  std::uint8_t Code = 2;
  std::int32_t Start = kAuto;  // kAuto: where the bitmap is placed
  std::int32_t Size = kAuto;   // kAuto: the bitmap's size
};

inline constexpr std::int32_t kDirectoryOffset = 32;

// The drawing: version string at 0, image seeker at 13, directory at kDirectoryOffset, then the bitmap.
struct DrawingSpec {
  std::string Version = "AC1014";
  std::optional<std::int32_t> ImageSeeker;  // defaults to kDirectoryOffset
  std::array<std::uint8_t, 16> Sentinel = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                           0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
  std::optional<std::int32_t> OverallSize;  // defaults to the size of the entries and the bitmap
  std::optional<std::uint8_t> EntryCount;   // defaults to the number of entries
  std::vector<DirectoryEntry> Entries = {DirectoryEntry{}};
  Bytes Bitmap;
  std::size_t TrailingBytes = 16;  // after the bitmap, so that the directory's size test passes
};

Bytes BuildDrawing(const DrawingSpec& drawing);

// A drawing of the given release whose preview is the bitmap.
Bytes DrawingWithBitmap(const BitmapSpec& bitmap, const std::string& version = "AC1014");

// One entry of a preview directory and the picture it points to.
struct PreviewEntry {
  std::uint8_t Code = 2;  // 2 bitmap, 6 PNG
  Bytes Data;
};

// A drawing whose directory lists the pictures in order, each placed after the directory.
Bytes DrawingWithPictures(const std::vector<PreviewEntry>& pictures, const std::string& version);

// The bundled example's picture: a small house in a few colours, as an uncompressed 8-bit bitmap.
BitmapSpec ExampleHousePicture();

// The bundled example: the house; run-length encoded when rle is set.
Bytes ExampleHouse(bool rle);

}  // namespace dwg2sld::fixtures
