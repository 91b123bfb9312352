// Reading an ASCII DXF file's groups in pieces: the release its header names and the preview of its thumbnail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/conversion_buffer.h"
#include "core/drawing_reader.h"
#include "core/error.h"
#include "platform/platform.h"

namespace dwg2sld {

// The file is read from its start in pieces of this size: no line is ever held whole.
inline constexpr std::size_t kDxfPieceSize = 64 * 1024;
// The largest preview a thumbnail's byte count (group code 90) may announce.
inline constexpr std::int64_t kMaxDxfPreviewSize = 33554432;
// How much of the version's value is kept: a longer one keeps its first bytes (no release's version string is
// nearly as long).
inline constexpr std::size_t kMaxDxfVersionSize = 64;

// What the groups of a DXF file say.
struct DxfContents {
  // The value of the group of code 1 right after the header's first variable $ACADVER (e.g. "AC1021").
  bool HasVersion = false;
  std::string Version;
  // The bytes of the first THUMBNAILIMAGE section, when it holds them without a fault: PreviewSize bytes at
  // Preview, in the block of the preview buffer.
  bool HasPreview = false;
  std::int64_t PreviewSize = 0;
  const std::uint8_t* Preview = nullptr;
};

// Reads the opened drawing (its Size known) from its start, to its end, to the group of code 0 "EOF" or to a line
// where a code is due that is not one. The preview's bytes are allocated in preview when the byte count is read,
// and given back when the section turns out faulty.
Error ReadDxf(Platform& platform, DrawingReader& drawing, ConversionBuffer& preview, DxfContents* contents);

}  // namespace dwg2sld
