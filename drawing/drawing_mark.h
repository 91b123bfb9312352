// Whether a file's first bytes are those of a drawing: a DWG drawing's version string, or an ASCII or binary DXF
// file's start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dwg2sld {

// How many of a file's first bytes the judgement looks at: an ASCII DXF file's first group is judged within them.
inline constexpr std::size_t kDrawingMarkWindow = 64;

// Whether the size bytes at start (a file's first bytes, at most kDrawingMarkWindow of them, fewer for a shorter
// file) are those of a DWG drawing ("AC" and four digits or dots), a binary DXF file (its 22-byte sentinel) or an
// ASCII DXF file (a first group of code 0 with the value "SECTION", or of code 999, a comment, with any value).
bool StartsAsDrawing(const std::uint8_t* start, std::size_t size);

// Whether the bytes start as an ASCII DXF file does, as StartsAsDrawing judges it.
bool StartsAsAsciiDxf(const std::uint8_t* start, std::size_t size);

}  // namespace dwg2sld
