// The preview's pixel data, uncompressed or run-length encoded, onto the canvas as colour numbers.
#pragma once

#include <cstdint>

#include "preview/bitmap_header.h"

namespace dwg2sld {

inline constexpr std::uint32_t kCompressionNone = 0;  // BI_RGB
inline constexpr std::uint32_t kCompressionRle8 = 1;  // BI_RLE8

// Run-length escapes, the byte after a zero count.
inline constexpr std::uint8_t kRleEndOfLine = 0;
inline constexpr std::uint8_t kRleEndOfBitmap = 1;
inline constexpr std::uint8_t kRleDelta = 2;

// What the canvas receives: each pixel's colour number through the palette, or its palette index itself.
enum class PixelValues { ColorNumbers, Indices };

// Sets every pixel of the canvas: those the data does not give are 0. Uncompressed data may be decoded in place,
// the canvas starting where the data does. With colour numbers, run-length data of colour 0 leaves a pixel as it
// is; with indices the last write to a pixel stands, whatever its index.
void DecodePixels(const BitmapPreview& bitmap, std::uint8_t* canvas, PixelValues values = PixelValues::ColorNumbers);

// Counts the palette indices of uncompressed 8-bit pixel data as DecodePixels would set them: the pixels that the
// data does not reach count as index 0. counts has kPaletteEntries places, added to.
void CountStoredIndices(const BitmapPreview& bitmap, std::uint32_t* counts);

}  // namespace dwg2sld
