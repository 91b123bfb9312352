// Reads any level-2 slide back by the slide format's own rules: every record kind, each vector as its two ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dwg2sld::fixtures {

// A vector with both ends in dots, as it is drawn (the records' offsets resolved).
struct DotVector {
  int FromX = 0;
  int FromY = 0;
  int ToX = 0;
  int ToY = 0;
  std::uint8_t Color = 0;
};

struct VectorSlide {
  std::uint16_t HighX = 0;
  std::uint16_t HighY = 0;
  std::int32_t AspectRatio = 0;
  std::vector<DotVector> Vectors;  // in the order of their records
  // Records of each kind, the end record aside.
  std::uint64_t FullVectors = 0;
  std::uint64_t OffsetVectors = 0;
  std::uint64_t CommonEndpointVectors = 0;
  std::uint64_t SolidFills = 0;
  std::uint64_t Colors = 0;
};

// Reads a whole level-2 slide: the 31-byte header (id string, type 0x56, level 2, test number 0x1234 little-end
// first), records up to the end record, which must be its last two bytes. A vector record leaves its from-point as
// the last point, an offset vector its adjusted from-point, a common-endpoint vector its new end; an offset before
// any last point is taken from (0, 0). Nothing, and why, on any other bytes, a record cut by the end, or a vector end
// outside 0..HighX, 0..HighY.
std::optional<VectorSlide> ReadVectorSlide(const std::vector<std::uint8_t>& bytes, std::string* why);

// Whether two vectors join the same two dots, in either direction, in the same colour.
bool SameVector(const DotVector& a, const DotVector& b);

}  // namespace dwg2sld::fixtures
