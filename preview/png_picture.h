// PNG previews: the header read by our own code, and the whole picture decoded by libpng onto a canvas.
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

// Why a PNG picture is not converted: the first rule of the format it breaks, as its reading meets them.
enum class PngFault {
  None,
  // The header: the first 33 bytes.
  NoSignature,     // shorter than the header, or not the PNG signature
  NotIhdr,         // the first chunk's length is not 13 or its type not IHDR
  HeaderCrc,       // IHDR's CRC
  Sides,           // a width or height of 0 or beyond 2^31-1
  Depth,           // a colour type or a depth for it that the format does not have
  Compression,     // a compression method other than 0
  FilterMethod,    // a filter method other than 0
  Interlace,       // an interlace method other than 0 and 1
  HeaderMismatch,  // the bytes' IHDR is not the header the picture was opened with
  // The chunks, from IHDR to IEND.
  ChunkPastEntry,   // a chunk that does not fit in the entry, or longer than 2^31-1
  ChunkCrc,         // a chunk's CRC
  ChunkName,        // a chunk type of other than four letters
  IhdrPlace,        // IHDR not first, or a second one
  IdatApart,        // IDAT chunks with other chunks between them
  PltePlace,        // PLTE twice, after tRNS or IDAT, or in a gray picture
  PlteSize,         // PLTE empty, not whole entries, over 256 entries or more than the depth can index
  TrnsPlace,        // tRNS twice, after IDAT, in a picture with alpha, or before PLTE in a palette picture
  TrnsSize,         // tRNS of a size the colour type does not give, or a sample beyond the depth
  UnknownCritical,  // a critical chunk the format does not know
  IendEarly,        // IEND before any IDAT, or before PLTE in a palette picture
  IendLength,       // IEND with data
  // The image data.
  Stream,              // the zlib stream broken, or ending before or after the filtered image
  FilterType,          // a row's filter type beyond the five
  IndexBeyondPalette,  // a palette index at or beyond PLTE's entries
};

// The first 33 bytes: the signature, then an IHDR chunk of length 13 with a right CRC, a colour type and depth the
// format allows, compression 0, filter 0, interlace 0 or 1, and sides of 1 to 2^31-1. The first fault, or None with
// *header set.
PngFault CheckPngHeader(const std::uint8_t* data, std::size_t size, PngHeader* header);

// CheckPngHeader, as whether the header holds.
inline bool ReadPngHeader(const std::uint8_t* data, std::size_t size, PngHeader* header) {
  return CheckPngHeader(data, size, header) == PngFault::None;
}

// Whether the size bytes begin with the PNG signature.
bool StartsAsPng(const std::uint8_t* data, std::size_t size);

// Decodes the whole PNG (size bytes, header as ReadPngHeader read it from these bytes) onto canvas, Width x Height
// colour numbers with the PNG's last row as the canvas's first. Palette index 0, transparent pixels and the
// background of a picture without a palette are 0. *outcome is Converted when the canvas holds the picture (possibly
// all 0: a picture that is all background), Blank when the PNG breaks a rule, the first of which *fault (when given)
// names. Fails only when a buffer cannot be had (203 at where). Nothing is printed.
Error DecodePngPicture(Platform& platform, const std::uint8_t* data, std::size_t size, const PngHeader& header,
                       std::uint8_t* canvas, Location where, PreviewOutcome* outcome, PngFault* fault = nullptr);

}  // namespace dwg2sld
