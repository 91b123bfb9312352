// PNG previews: the header read by our own code, and the whole picture decoded onto a canvas (zlib inflates).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

// The fields of the PNG header (IHDR) that the conversion uses.
struct PngHeader {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint8_t BitDepth = 0;
  std::uint8_t ColorType = 0;
  std::uint8_t Interlace = 0;
};

// The first 33 bytes: the signature, then an IHDR chunk of length 13 with a right CRC, a colour type and depth the
// format allows, compression 0, filter 0, interlace 0 or 1, and sides of 1 to 2^31-1. False when any of it fails.
bool ReadPngHeader(const std::uint8_t* data, std::size_t size, PngHeader* header);

// Whether the size bytes begin with the PNG signature.
bool StartsAsPng(const std::uint8_t* data, std::size_t size);

// Decodes the whole PNG (size bytes, header as ReadPngHeader read it from these bytes) onto canvas, Width x Height
// colour numbers with the PNG's last row as the canvas's first. Palette index 0, transparent pixels and the
// background of a picture without a palette are 0. *outcome is Converted when the canvas holds the picture (possibly
// all 0: a picture that is all background), Blank when the PNG breaks a rule, its data does not inflate to exactly
// the filtered image or a row's filter is not the format's. zlib inflates, our own code undoes the filters, and
// libdeflate checks the CRCs and the Adler-32. Fails only when a buffer cannot be had (203 at where). Nothing is
// printed.
Error DecodePngPicture(Platform& platform, const std::uint8_t* data, std::size_t size, const PngHeader& header,
                       std::uint8_t* canvas, Location where, PreviewOutcome* outcome);

}  // namespace dwg2sld
