// Truecolor pixel data, 24 or 32 bits a pixel, onto the canvas as colour numbers, in the pixel data's own buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "platform/platform.h"
#include "preview/bitmap_header.h"

namespace dwg2sld {

inline constexpr std::uint16_t kBitCountRgb = 24;   // blue, green, red
inline constexpr std::uint16_t kBitCountRgbx = 32;  // blue, green, red and a byte that is ignored

// The size of the buffer that DecodeTruecolor decodes length bytes of pixel data in: the data, or the picture's
// pixels as 32-bit values if they take more room.
std::size_t TruecolorBufferSize(std::size_t length, std::int32_t width, std::int32_t height);

// Decodes the rows of width pixels (bitCount kBitCountRgb or kBitCountRgbx, each row padded to a multiple of 4
// bytes), height of them, the first stored row becoming canvas row 1. A pixel is drawn only when all its bytes
// are inside the length bytes of data; the others are 0 and do not count towards the background. Only the
// pixels present are read and mapped: short data costs what its length does. The buffer holds the data at its
// start, 0 after it up to width x height bytes when the data is shorter than that (those canvas bytes are left as
// they are), has room for TruecolorBufferSize bytes and is aligned as the platform's blocks are; on return its
// first width x height bytes are the canvas and the rest is scratch. width and height are at least 1. Fails only
// when memory is exhausted (203 at where).
Error DecodeTruecolor(Platform& platform, std::uint8_t* buffer, std::size_t length, std::int32_t width,
                      std::int32_t height, std::uint16_t bitCount, Location where);

// Decodes the bitmap's truecolor pixel data where it lies: the canvas is the pixel data's own buffer, of
// TruecolorBufferSize bytes.
Error DecodeTruecolorPixels(Platform& platform, const BitmapPreview& bitmap, std::uint8_t* canvas);

}  // namespace dwg2sld
