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

// Sets every pixel of the canvas: those the data does not give are 0. Uncompressed data may be decoded in place,
// the canvas starting where the data does.
void DecodePixels(const BitmapPreview& bitmap, std::uint8_t* canvas);

}  // namespace dwg2sld
