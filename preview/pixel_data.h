// The preview's pixel data read into memory, and the canvas it is decoded onto.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/conversion_buffer.h"
#include "core/error.h"
#include "core/preview_source.h"
#include "platform/platform.h"
#include "preview/bitmap_header.h"

namespace dwg2sld {

// The memory of one decoding: the pixel data, and the canvas when it cannot be the pixel data's own buffer.
struct PreviewBuffers {
  explicit PreviewBuffers(Platform& platform) : PixelData(platform), Canvas(platform) {}
  ConversionBuffer PixelData;
  ConversionBuffer Canvas;
};

// Whether the bitmap holds truecolor pixels that can be decoded: 24 or 32 bits, uncompressed.
bool IsTruecolor(const BitmapPreview& bitmap);

// Reads PixelDataLength bytes from right after the palette into memory and gets the canvas ready: uncompressed
// rows are decoded in place, each row moving to its canvas place at or before where it was read, so the pixel
// data's buffer is the canvas too; run-length data gets a canvas of its own; truecolor data gets room in its own
// buffer for the decoding, 0 past the data when the data is shorter than the canvas. Sets the bitmap's PixelData
// and *canvas.
Error LoadPixelData(PreviewReader& reader, BitmapPreview& bitmap, PreviewBuffers& buffers, std::uint8_t** canvas);

}  // namespace dwg2sld
